#pragma once
// The collision pass: after every object has made its move, chosen pairs of
// families are tested for contact, and the objects that touch react by
// their reaction tables (CGameObject::Hit, object_hit.cpp).
#include <cstdint>

#include "game/objects/game_object.h"
#include "game/objects/object_stage.h"

class CObjectManager;

// Reaction code bits: what an object does to one of the hit class it
// reacts to.
inline constexpr int32_t kReactDestroy = 0x01;     // the other's life becomes 0
inline constexpr int32_t kReactContact = 0x02;     // the other is blocked along the segment
inline constexpr int32_t kReactAttack = 0x04;      // damage, stun and knockback
inline constexpr int32_t kReactOwnEvent = 0x08;    // own damage / no-damage routine
inline constexpr int32_t kReactOtherEvent = 0x10;  // the other's hit / no-hit routine

// blockSides bits: the sides of an object that hold others back.
inline constexpr int32_t kBlockLeft = 0x1;
inline constexpr int32_t kBlockRight = 0x2;
inline constexpr int32_t kBlockBottom = 0x4;
inline constexpr int32_t kBlockTop = 0x8;

struct CollisionPair {
  ObjectFamily first;
  ObjectFamily second;
  bool firstReacts;
  bool secondReacts;
};

inline constexpr int kCollisionPairCount = 13;
// The pairs in the order the pass runs them.
inline constexpr CollisionPair kCollisionPairs[kCollisionPairCount] = {
    {kFamilySc, kFamilyIt, true, false}, {kFamilyEa, kFamilySb, true, false},
    {kFamilyEa, kFamilySc, true, false}, {kFamilyEb, kFamilySb, true, true},
    {kFamilyEb, kFamilySc, true, true},  {kFamilyEc, kFamilySb, true, true},
    {kFamilyEc, kFamilySc, true, false}, {kFamilyMo, kFamilyEa, true, true},
    {kFamilyMo, kFamilyEb, true, false}, {kFamilyMo, kFamilyEc, true, false},
    {kFamilyMo, kFamilyIt, true, false}, {kFamilyMo, kFamilySb, true, true},
    {kFamilyMo, kFamilySc, true, false},
};

// A box in map fixed point: an object's corner points 0 (left, top) and 2
// (right, bottom) added to a position.
struct CHitBox {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

CHitBox BoxAt(const CGameObject& object, int32_t x, int32_t y);
inline CHitBox NextBox(const CGameObject& object) {
  return BoxAt(object, object.newX, object.newY);
}
inline CHitBox CurrentBox(const CGameObject& object) { return BoxAt(object, object.x, object.y); }

// The attraction step between p and q (each pulls the other when it may
// react, attracts, the other is attractable and lies within its radius).
void Attract(CGameObject& p, CGameObject& q, bool callP, bool callQ);
// The contact segment for p from the boxes at the current positions: the
// first side of p, among those it blocks with, that q lies wholly beyond.
CContactSegment ContactSegment(const CGameObject& p, const CGameObject& q);

// Only when both objects have a box: the attraction step, then whether the
// boxes at the next positions overlap or touch. On contact the segment for
// p is stored.
bool HitTest(CGameObject& p, CGameObject& q, bool callP, bool callQ, CContactSegment* segment);

// Every alive object in view of the first pool against every alive object
// in view of the second, in slot order.
void CollidePair(CObjectManager& first, CObjectManager& second, bool firstReacts,
                 bool secondReacts);
// The same by testing every pair with HitTest one by one: the plain form
// CollidePair must agree with.
void CollidePairPlain(CObjectManager& first, CObjectManager& second, bool firstReacts,
                      bool secondReacts);
// The thirteen pairs of the stage's pools, in order.
void RunCollisionPass(CObjectStage& stage);

// Pushes other away from self after an attack, by self's sputter, impact
// and defeat against other's weight.
void Knockback(CGameObject& self, CGameObject& other);
