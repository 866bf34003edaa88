// The hit rules: what an object does to another it touched, by its
// reaction table — item pickup, destruction, blocking, damage, stun and
// knockback, event routines — and what a destroyed object leaves behind:
// an effect, an item, and points for the player with the chain multiplier
// shown in digits.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/frame/services.h"
#include "game/objects/collision.h"
#include "game/objects/object_geometry.h"
#include "game/objects/object_manager.h"
#include "game/resources/game_parameters.h"
#include "game/resources/sound_table.h"
#include "game/play/player_status.h"

namespace {

using geometry::ToPixels;

constexpr int32_t kDestroyedDamage = 99999999;
constexpr int32_t kScoreCap = 999999999;
constexpr int16_t kHarmBlinkFrames = 12;

// Item types and their pickup sounds.
constexpr int32_t kLifeSound = 50;
constexpr int32_t kPowerSound = 51;

// Effect types of the score display.
constexpr int32_t kMultiplierMark = 180;    // shown before the multiplier digits
constexpr int32_t kMultiplierDigit = 170;   // + digit
constexpr int32_t kPointsDigit = 20;        // + digit
constexpr int32_t kMultiplierSpacing = 11;  // pixels between digits
constexpr int32_t kPointsSpacing = 13;
constexpr int32_t kMultiplierRise = 32;  // pixels above the destroyed object

bool HasAll(int32_t flags, int32_t bits) { return (flags & bits) == bits; }

void PlaySound(int32_t id) {
  if (CSoundTable* sounds = NeedService(Services().soundTable, "soundTable")) sounds->Play(id, 0);
}

int32_t Parameter(int index) {
  const CGameParameters* parameters = NeedService(Services().gameParameters, "gameParameters");
  return parameters != nullptr ? parameters->Get(index) : 0;
}

CObjectManager* Pool(const CGameObject& object, ObjectFamily family) {
  return object.stage != nullptr ? object.stage->GetObjectManager(family) : nullptr;
}

void CreateIn(CObjectManager* pool, int32_t type, int32_t x, int32_t y) {
  if (pool != nullptr) pool->Create(type, x, y, 0, 0);
}

// The player character picks up an item: life or weapon power by the
// item's type; every item is used up and refreshes a running chain.
void PickUp(CGameObject& player, CGameObject& item) {
  CPlayerStatus* status = NeedService(Services().playerStatus, "playerStatus");
  const int32_t levelLife =
      status != nullptr ? Parameter(game_table::kLevelLife + status->level) : 0;
  const int32_t type = item.GetTypeNumber();
  switch (type) {
    case 1:
    case 2:
      player.life += levelLife * 20 / 100;
      break;
    case 3:
      player.life += levelLife * 10 / 100;
      break;
    case 4:
      player.life += levelLife * 2 / 100;
      break;
    case 5:
      if (status != nullptr) status->mainWeaponValue += 1;
      break;
    case 6:
    case 7:
    case 8:
    case 9:
      if (status != nullptr) status->subWeaponLevels[type - 6] += 1;
      break;
    default:
      break;
  }
  if (type >= 1 && type <= 4) PlaySound(kLifeSound);
  if (type >= 5 && type <= 9) PlaySound(kPowerSound);

  item.life = 0;
  if (status != nullptr && status->chainCount > 0)
    status->chainValue = Parameter(game_table::kNormalChainMaximum);
}

// One effect per decimal digit, the lowest first at x, each further one
// spacing pixels more to the left.
void ShowDigits(CObjectManager* effects, int32_t value, int32_t firstType, int32_t x, int32_t y,
                int32_t spacing) {
  do {
    CreateIn(effects, firstType + value % 10, x, y);
    value /= 10;
    x -= spacing;
  } while (value > 0);
}

// Points for a destroyed object, multiplied by the chain when a player shot
// brings down a character, and shown where the object was.
void Score(const CGameObject& self, const CGameObject& other, int32_t x, int32_t y,
           bool shotDownCharacter) {
  CPlayerStatus* status = NeedService(Services().playerStatus, "playerStatus");
  if (status == nullptr) return;
  const int32_t s = std::max(other.score, 0);
  int32_t multiplier = 100;
  if (s > 0 && shotDownCharacter) {
    multiplier = geometry::WrapAdd(
        geometry::WrapAdd(geometry::WrapMultiply(25, status->chainCount), status->chainValue / 10),
        100);
    status->chainValue = Parameter(status->burst != 0 ? game_table::kBurstChainMaximum
                                                      : game_table::kNormalChainMaximum);
    status->chainCount = geometry::WrapAdd(status->chainCount, 1);
  }
  const auto multiplied = static_cast<int32_t>(static_cast<int64_t>(s) * multiplier / 100);
  const int32_t points = multiplied / 10 * 10;

  CObjectManager* effects = Pool(self, kFamilyEf);
  // A multiplier of 0 shows the digit 0; a negative one has no digits.
  if (multiplier != 100) {
    CreateIn(effects, kMultiplierMark, x, y - kMultiplierRise);
    if (multiplier >= 0) {
      ShowDigits(effects, multiplier, kMultiplierDigit, x - kMultiplierSpacing,
                 y - kMultiplierRise, kMultiplierSpacing);
    }
  }
  if (points > 0) ShowDigits(effects, points, kPointsDigit, x, y, kPointsSpacing);

  const int64_t score = static_cast<int64_t>(status->score) + points;
  status->score = static_cast<int32_t>(std::min<int64_t>(score, kScoreCap));
}

// Other has just been brought down by self.
void LeaveBehind(const CGameObject& self, const CGameObject& other) {
  const int32_t x = ToPixels(other.x);
  const int32_t y = ToPixels(other.y);
  const bool selfIsShot = HasAll(self.flags, kPlayerShotFlags);
  if ((self.flags & kObjectFlagBullet) != 0 && other.shotDownEffect >= 0)
    CreateIn(Pool(self, kFamilyEf), other.shotDownEffect, x, y);
  if (selfIsShot && other.itemType >= 0) CreateIn(Pool(self, kFamilyIt), other.itemType, x, y);

  const bool shotDownCharacter = selfIsShot && (other.flags & kObjectFlagCharacter) != 0;
  const bool pickedUp =
      HasAll(self.flags, kPlayerCharacterFlags) && (other.flags & kObjectFlagItem) != 0;
  if (shotDownCharacter || pickedUp) Score(self, other, x, y, shotDownCharacter);
}

// Blocks other along the segment: standing on self's top, under its
// bottom, or against its left or right side.
void Block(CGameObject& other, const CContactSegment& segment) {
  const double dx = static_cast<double>(segment.x2) - static_cast<double>(segment.x1);
  const double dy = static_cast<double>(segment.y2) - static_cast<double>(segment.y1);
  if (std::sqrt(dx * dx + dy * dy) <= 4.0) return;
  if (segment.y1 == segment.y2) {
    if (dx > 0) {
      other.blockedDown += 1;
      other.onGround = 1;
    } else {
      other.blockedUp += 1;
    }
  } else if (segment.x1 == segment.x2) {
    if (dy > 0)
      other.blockedRight += 1;
    else
      other.blockedLeft += 1;
  }
}

// Damage, stun and knockback; the harm done.
int32_t Attack(CGameObject& self, CGameObject& other) {
  int32_t harm = 0;
  if (other.invincibleTimer <= 0) {
    harm = std::max(0, static_cast<int32_t>(self.attack) - other.defense);
    other.life -= harm;
    if (harm > 0) other.blinkTimer = kHarmBlinkFrames;
  }
  // Shock and endurance are 16-bit, and so is their difference.
  const auto stun = std::max<int16_t>(0, static_cast<int16_t>(self.shock - other.endurance));
  if (other.freezeCounter == 0) other.freezeCounter = stun;
  Knockback(self, other);
  return harm;
}

}  // namespace

void CGameObject::Hit(CGameObject* other, const CContactSegment& segment) {
  if (other == nullptr) return;
  const int32_t lifeBefore = other->life;
  if (HasAll(flags, kPlayerCharacterFlags) && (other->flags & kObjectFlagItem) != 0)
    PickUp(*this, *other);

  // A hit class outside the table meets no reaction.
  const int32_t hitClass = other->hitClass;
  const int32_t code = hitClass >= 0 && hitClass < kObjectReactionCount ? reactions[hitClass] : 0;
  const int32_t dist = geometry::Distance(x, y, other->x, other->y);
  const int32_t rel =
      geometry::PointDirection(ToPixels(x), ToPixels(y), ToPixels(other->x), ToPixels(other->y)) -
      geometry::ReduceAngle(angle);
  int32_t damage = 0;

  if ((code & kReactDestroy) != 0) {
    other->life = 0;
    damage = kDestroyedDamage;
  }
  if ((code & kReactContact) != 0) Block(*other, segment);
  if ((code & kReactAttack) != 0) damage += Attack(*this, *other);
  if ((code & kReactOtherEvent) != 0)
    other->RunMotionEvent(damage > 0 ? MotionEntry::kHit : MotionEntry::kNoHit, dist, rel, damage);
  if ((code & kReactOwnEvent) != 0)
    RunMotionEvent(damage > 0 ? MotionEntry::kDamage : MotionEntry::kNoDamage, dist, rel, damage);

  if (other->life > 0 || lifeBefore <= 0) return;
  LeaveBehind(*this, *other);
}

void Knockback(CGameObject& self, CGameObject& other) {
  int32_t direction = 0;
  switch (self.sputter) {
    case -1:
      direction = geometry::PointDirection(ToPixels(self.x), ToPixels(self.y), ToPixels(other.x),
                                           ToPixels(other.y));
      break;
    case -2: {
      // Snapped to the nearest of right, down, left and up.
      const int32_t reduced = geometry::ReduceAngle(geometry::PointDirection(
          ToPixels(self.x), ToPixels(self.y), ToPixels(other.x), ToPixels(other.y)));
      if (reduced >= 64 && reduced <= 191)
        direction = 128;
      else if (reduced >= 192 && reduced <= 319)
        direction = 256;
      else if (reduced >= 320 && reduced <= 447)
        direction = 384;
      break;
    }
    case -3:
      direction = self.angle;
      break;
    default:
      direction = geometry::ReduceAngle(self.sputter);
      break;
  }
  const auto strength = static_cast<int16_t>(self.impact - other.weight);
  other.AddKnockback(std::max<int32_t>(strength, 0), direction);
  if (self.sputter < -10) {
    const int32_t facing = geometry::ReduceAngle(self.angle);
    other.SetVelocity(self.impact, facing);
    other.SetEffectiveVelocity(self.impact, facing);
    other.ClearKnockback();
  }
  if (other.invincibleTimer == 0) other.invincibleTimer = self.defeat;
}
