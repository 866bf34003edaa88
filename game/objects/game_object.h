#pragma once
// CGameObject: the record of everything that moves in a stage or scene:
// the player character, its shots, enemies, their bullets, map pieces,
// items and effects. It lives in a slot of its family's pool
// (CObjectManager), is driven by its motion program, moves by a small
// fixed-point physics step, is collided with other families and draws
// its current sprite cell.
//
// The record is built from five parts, each with its own Reset; the object
// resets them all. Fields are the widths the game keeps: the 16-bit ones
// wrap around. The pool runs the per-frame operations in this order:
// Update, BeginFrame, Hit (collision pass), EndFrame, then Draw.
#include <cstddef>
#include <cstdint>

#include "engine/core/yam_object.h"
#include "game/objects/motion_table.h"
#include "game/objects/object_geometry.h"

class CDrawList;
class CObjectManager;
class CObjectStage;
class CGameObject;

// Family flags (upper bits of CGameObject::flags); the low 16 bits hold
// the type number within the family.
// Bullets die when they leave the active area and never wrap.
inline constexpr int32_t kObjectFlagBullet = 0x10000;
inline constexpr int32_t kObjectFlagCharacter = 0x20000;
inline constexpr int32_t kObjectFlagMapObject = 0x40000;
inline constexpr int32_t kObjectFlagEffect = 0x80000;     // never wraps
inline constexpr int32_t kObjectFlagItem = 0x100000;
inline constexpr int32_t kObjectFlagPlayerSide = 0x200000;
inline constexpr int32_t kObjectFlagEnemySide = 0x400000;
inline constexpr int32_t kObjectTypeMask = 0xFFFF;

inline constexpr int kObjectRegisterCount = 12;
inline constexpr int kObjectReactionCount = 16;
inline constexpr int kObjectBoxPoints = 4;
inline constexpr uint32_t kObjectNoColour = 0xFFFFFF;
inline constexpr uint32_t kObjectBlinkColour = 0x444444;

// A contact segment in map fixed point; all four 0 means empty.
struct CContactSegment {
  int32_t x1 = 0;
  int32_t y1 = 0;
  int32_t x2 = 0;
  int32_t y2 = 0;
};

// A velocity as a speed and a direction (velocity form, not reduced).
struct CPolarVelocity {
  int16_t speed = 0;
  int32_t direction = 0;
};

struct CHitPoint {
  int32_t x = 0;
  int32_t y = 0;
};

// Position, move and per-frame contact state.
class CObjectBody {
 public:
  CObjectBody() = default;
  CObjectBody(const CObjectBody&) = default;
  CObjectBody& operator=(const CObjectBody&) = default;
  virtual ~CObjectBody() = default;
  virtual int Reset();

  int32_t x = 0;
  int32_t y = 0;
  int32_t newX = 0;  // next position, committed by EndFrame
  int32_t newY = 0;
  int16_t displayAngle = 0;  // angle snapped to the drawing directions
  int16_t angle = 0;         // 0 .. 511
  int16_t vx = 0;            // base velocity
  int16_t vy = 0;
  int16_t evx = 0;  // effective velocity of this frame
  int16_t evy = 0;
  int16_t dvx = 0;  // delta gathered during the frame
  int16_t dvy = 0;
  int16_t kvx = 0;  // knockback gathered during the collision pass
  int16_t kvy = 0;
  uint8_t inView = 0;
  uint8_t inActiveArea = 0;
  int32_t blockedLeft = 0;
  int32_t blockedRight = 0;
  int32_t blockedUp = 0;
  int32_t blockedDown = 0;
  uint8_t onGround = 0;
  int32_t age = 0;
  int16_t blinkTimer = 0;
  int16_t freezeCounter = 0;
  int16_t invincibleTimer = 0;
  int16_t hiddenTimer = 0;
  int32_t life = 0;
};

// Life, lifetime, combat values and what the object leaves behind.
class CObjectStatus {
 public:
  CObjectStatus() = default;
  CObjectStatus(const CObjectStatus&) = default;
  CObjectStatus& operator=(const CObjectStatus&) = default;
  virtual ~CObjectStatus() = default;
  virtual int Reset();

  int32_t maxLife = 0;
  int32_t lifetime = 0;  // 0: never dies of age
  int16_t attack = 0;
  int16_t defense = 0;
  int16_t defeat = 0;
  int16_t shock = 0;
  int16_t endurance = 0;
  int16_t recovery = 0;
  int16_t impact = 0;
  int16_t weight = 0;
  int16_t sputter = 0;
  int16_t gravity = 0;
  int16_t friction = 0;
  int32_t score = 0;
  int16_t itemType = -1;
  int16_t shotDownEffect = -1;
  int16_t vanishEffect = -1;
  int16_t kind = 0;
  uint8_t attracts = 0;
  uint8_t attractable = 0;
  uint8_t keepSlot = 0;
};

// Where the object stands in its motion program.
class CMotionState {
 public:
  CMotionState() = default;
  CMotionState(const CMotionState&) = default;
  CMotionState& operator=(const CMotionState&) = default;
  virtual ~CMotionState() = default;
  virtual int Reset();

  int16_t motionId = -1;
  int16_t previousPc = -1;
  int16_t pc = 0;
  int32_t registers[kObjectRegisterCount] = {};
};

// What the object draws.
class CSpriteState {
 public:
  CSpriteState() = default;
  CSpriteState(const CSpriteState&) = default;
  CSpriteState& operator=(const CSpriteState&) = default;
  virtual ~CSpriteState() = default;
  virtual int Reset();

  int16_t layer = 0;         // sort key
  int16_t transparency = 0;  // 0 opaque
  uint32_t addColour = kObjectNoColour;
  int16_t spriteId = -1;  // -1: nothing to draw
  int16_t channel = 0;
  int16_t animCounter = 0;
};

// The collision box and the reactions toward other objects.
class CHitShape {
 public:
  CHitShape() = default;
  CHitShape(const CHitShape&) = default;
  CHitShape& operator=(const CHitShape&) = default;
  virtual ~CHitShape() = default;
  virtual int Reset();

  int32_t shapeKind = 0;  // 0 no shape, 1 box
  int32_t pointCount = 1;
  int32_t attractRadius = 60;  // pixels
  // Box corners in pixels relative to the position: top-left, top-right,
  // bottom-right, bottom-left.
  CHitPoint points[kObjectBoxPoints] = {};
  int16_t directions = 1;  // drawing directions displayAngle snaps to
  int16_t blockSides = 0;  // 1 left, 2 right, 4 bottom, 8 top
  int16_t hitClass = -1;
  int16_t reactions[kObjectReactionCount] = {};
};

class CGameObject : public CObjectBody,
                    public CObjectStatus,
                    public CMotionState,
                    public CSpriteState,
                    public CHitShape {
 public:
  CGameObject() = default;
  CGameObject(const CGameObject&) = default;
  CGameObject& operator=(const CGameObject&) = default;

  // Objects live on the engine's global heap.
  YAM_HEAP_OPERATORS

  // Virtual operations, in slot order.
  ~CGameObject() override;
  // Every part and the own fields back to the idle state. Returns 0.
  int Reset() override;
  // Hands the current sprite cell (and, across the wrap seam, a second
  // half-transparent copy) to the draw list.
  virtual void Draw();
  // Runs the motion and works out this frame's move.
  virtual void Update();
  // Clears this frame's contact results.
  virtual void BeginFrame();
  // Reacts to touching other along the contact segment (the collision
  // rules, object_hit.cpp).
  virtual void Hit(CGameObject* other, const CContactSegment& segment);
  // Applies the contacts, commits the move and advances the counters.
  virtual void EndFrame();
  virtual void Idle();

  // Velocity operations of the motion instructions and the collisions.
  void SetVelocity(int32_t speed, int32_t direction);           // V = vector
  void SetEffectiveVelocity(int32_t speed, int32_t direction);  // (evx, evy) = vector
  void AddDelta(int32_t speed, int32_t direction);              // D += vector
  void Accelerate(int32_t speed);  // D += vector(speed, direction of V)
  void Brake(int32_t factorX, int32_t factorY);
  void AddKnockback(int32_t speed, int32_t direction);  // (kvx, kvy) += vector
  void ClearKnockback();
  // Switches the sprite channel; a change restarts the animation.
  void SwitchChannel(int32_t channel);
  // (trunc(sqrt(vx² + vy²)) as 16 bits, velocity form of V's direction).
  CPolarVelocity GetVelocity() const;

  // The motion interpreter on this object (motion_interpreter.h).
  void RunMotion();
  void RunMotionEvent(MotionEntry kind, int32_t r0, int32_t r1, int32_t r2);
  // The routines run at creation (pc kept) and at death (nothing kept);
  // both do nothing when the motion has no such routine.
  void RunConstructor();
  void RunDestructor();
  // The compiled motion the object runs, or null.
  const CMotionProgram* GetMotionProgram() const;

  // The play-area band objects wrap around horizontally: left boundary
  // L = (a - c) / 2 and right boundary R = L + c, fixed point. False
  // without a stage.
  bool GetWrapBand(int32_t* left, int32_t* right) const;
  // Whether the family wraps (neither bullet nor effect).
  bool WrapsAround() const { return (flags & (kObjectFlagBullet | kObjectFlagEffect)) == 0; }
  int32_t GetTypeNumber() const { return flags & kObjectTypeMask; }

  // Own fields.
  CDrawList* drawList = nullptr;
  uint8_t inUse = 0;
  uint8_t alive = 0;
  CObjectStage* stage = nullptr;
  CObjectManager* manager = nullptr;
  int16_t slotIndex = -1;
  int16_t childCount = 0;
  CGameObject* mother = nullptr;
  int32_t flags = 0;
  CGameObject* playerCharacter = nullptr;
  uint8_t motionEnabled = 0;
};
