/*
 * Carries a game object through its frame: Update runs the motion program, proposes newX/newY from
 * the velocity, puts friction into the delta and snaps the drawing angle, and BeginFrame clears
 * the contact results before the collision pass. EndFrame cancels any blocked part of the move,
 * commits it and rebuilds the velocity from the effective, delta and knockback parts. The velocity
 * helpers each write one of these parts, so motion instructions and collisions can act during a
 * frame and EndFrame sums them. Draw places the sprite relative to the camera and, for wrapping
 * families, draws a second copy across the seam.
 */
#include "game/objects/game_object.h"

#include <algorithm>

#include "game/frame/services.h"
#include "game/objects/motion_interpreter.h"
#include "game/objects/object_manager.h"
#include "game/objects/object_stage.h"
#include "game/objects/sprite_table.h"

namespace {

// Keeps only the low 16 bits, so values outside the int16_t range wrap.
int16_t To16(int32_t value) { return static_cast<int16_t>(value); }

// value - step, but never below 0.
int16_t CountDown(int16_t value, int32_t step) {
  // Computed in 32 bits so a large step cannot wrap the result; for example, value 1 with step 5
  // gives 0.
  const int32_t next = static_cast<int32_t>(value) - step;
  return next > 0 ? To16(next) : int16_t(0);
}

// Copies drawn across the wrap seam are half transparent.
constexpr int32_t kWrapCopyTransparency = 128;

}  // namespace

int CObjectBody::Reset() {
  *this = CObjectBody();
  return 0;
}

int CObjectStatus::Reset() {
  *this = CObjectStatus();
  return 0;
}

int CMotionState::Reset() {
  *this = CMotionState();
  return 0;
}

int CSpriteState::Reset() {
  *this = CSpriteState();
  return 0;
}

int CHitShape::Reset() {
  *this = CHitShape();
  return 0;
}

CGameObject::~CGameObject() = default;

// Each part's Reset is called qualified, so only that base's fields are reset; the own fields are
// cleared here by hand.
int CGameObject::Reset() {
  CObjectBody::Reset();
  CObjectStatus::Reset();
  CMotionState::Reset();
  CSpriteState::Reset();
  CHitShape::Reset();
  drawList = nullptr;
  inUse = 0;
  alive = 0;
  stage = nullptr;
  manager = nullptr;
  slotIndex = -1;
  childCount = 0;
  mother = nullptr;
  flags = 0;
  playerCharacter = nullptr;
  motionEnabled = 0;
  return 0;
}

bool CGameObject::GetWrapBand(int32_t* left, int32_t* right) const {
  if (stage == nullptr) return false;
  // The band is centred in the box width: a box 1000 wide with an active width of 800 gives left
  // 100 and right 900.
  const int32_t width = stage->GetActiveWidth();
  *left = geometry::WrapSubtract(stage->GetBoxWidth(), width) / 2;
  *right = geometry::WrapAdd(*left, width);
  return true;
}

void CGameObject::Update() {
  RunMotion();

  // The move uses the velocity as it stood before Brake; friction only reaches dvx/dvy, which
  // EndFrame adds into the next velocity.
  newX = geometry::WrapAdd(x, vx);
  newY = geometry::WrapAdd(y, vy);
  Brake(friction, friction);
  int16_t effectiveY = vy;
  // While airborne, a quarter of gravity is added to the effective vertical speed; for example,
  // gravity 8 adds 2. EndFrame copies evy back into vy, so the gain builds up over the frames.
  if (onGround == 0) effectiveY = To16(effectiveY + (gravity >> 2));
  blinkTimer = CountDown(blinkTimer, 1);
  evx = vx;
  evy = effectiveY;

  // Snap the angle to the nearest drawing direction; a direction count
  // that gives no whole step leaves the angle as it is.
  const int32_t count = directions;
  const int32_t step = count > 0 ? kAngleSteps / count : 0;
  if (step > 0) {
    // Adding kHalfTurn / count before the integer division by step rounds the angle to a multiple
    // of step.
    displayAngle = To16(geometry::ReduceAngle((kHalfTurn / count + angle) / step * step));
  } else {
    displayAngle = To16(geometry::ReduceAngle(angle));
  }

  if (stage == nullptr) return;
  if ((flags & kObjectFlagBullet) != 0) {
    // Bullets of kind below 3 die once the proposed position leaves the active area; no bullet is
    // wrapped.
    if (kind < 3 && !stage->IsInActiveArea(newX, newY)) life = 0;
    return;
  }
  if ((flags & kObjectFlagEffect) != 0) return;
  int32_t left = 0;
  int32_t right = 0;
  GetWrapBand(&left, &right);
  const int32_t width = stage->GetActiveWidth();
  // Both x and newX shift by the same width, so the length of the move is kept and EndFrame's
  // blocked checks compare the two positions on the same side of the seam.
  if (newX > right) {
    newX = geometry::WrapSubtract(newX, width);
    x = geometry::WrapSubtract(x, width);
  } else if (newX < left) {
    newX = geometry::WrapAdd(newX, width);
    x = geometry::WrapAdd(x, width);
  }
}

void CGameObject::BeginFrame() {
  onGround = 0;
  blockedLeft = 0;
  blockedRight = 0;
  blockedUp = 0;
  blockedDown = 0;
  kvx = 0;
  kvy = 0;
}

void CGameObject::EndFrame() {
  // Each blocked counter cancels only the part of the move toward its own side; movement away from
  // that side is kept.
  if (blockedUp > 0 && newY < y) newY = y;
  if (blockedDown > 0 && newY > y) newY = y;
  if (blockedLeft > 0 && newX < x) newX = x;
  if (blockedRight > 0 && newX > x) newX = x;
  x = newX;
  y = newY;

  // The next base velocity is the effective velocity, which includes gravity, plus the frame's
  // delta and knockback.
  vx = To16(evx + dvx + kvx);
  vy = To16(evy + dvy + kvy);
  dvx = 0;
  dvy = 0;

  // The freeze counter and the recovery are 16-bit, and so is their
  // difference: a negative recovery cannot push the counter below 0.
  freezeCounter = std::max<int16_t>(0, To16(freezeCounter - recovery));
  invincibleTimer = CountDown(invincibleTimer, 1);
  hiddenTimer = CountDown(hiddenTimer, 1);
  animCounter = To16(animCounter + 1);

  age = geometry::WrapAdd(age, 1);
  // Age is compared after the increment, so an object with lifetime 3 dies in its third EndFrame.
  // Its vanish effect is created at its pixel position.
  if (age != lifetime) return;
  life = 0;
  if (vanishEffect < 0 || stage == nullptr) return;
  if (CObjectManager* effects = stage->GetObjectManager(kFamilyEf)) {
    effects->Create(vanishEffect, geometry::ToPixels(x), geometry::ToPixels(y), 0, 0);
  }
}

void CGameObject::Draw() {
  if (spriteId < 0 || hiddenTimer > 0) return;
  const CSpriteTable* sprites = NeedService(Services().spriteTable, "spriteTable");
  if (sprites == nullptr || stage == nullptr) return;

  if (blinkTimer > 0) {
    // Frames 1 and 2 of every four get the blink colour and the others none; the colour is reset
    // after drawing.
    const int32_t phase = age % 4;
    addColour = (phase == 1 || phase == 2) ? kObjectBlinkColour : kObjectNoColour;
  }

  const int32_t activeWidth = geometry::ToPixels(stage->GetActiveWidth());
  const int32_t screenX = geometry::ToPixels(x) - geometry::ToPixels(stage->GetCameraX()) +
                          activeWidth / 2;
  const int32_t screenY = geometry::ToPixels(y) - geometry::ToPixels(stage->GetCameraY()) +
                          geometry::ToPixels(stage->GetActiveHeight()) / 2;
  // Turned into the left half of the circle the picture would stand on
  // its head; flipping it vertically keeps it upright.
  const double flip = (displayAngle >= 128 && displayAngle <= 383) ? 256.0 : 0.0;
  // The draw call returns the advanced animation counter, which is stored back.
  const auto counter = static_cast<uint32_t>(static_cast<int32_t>(animCounter));
  const uint32_t key = static_cast<uint32_t>(static_cast<int32_t>(layer));
  animCounter = To16(static_cast<int32_t>(
      sprites->Draw(spriteId, drawList, channel, counter, screenX, screenY, key, transparency,
                    addColour, 1, flip, 0.0, displayAngle, 1.0, 1.0, 1.0)));

  if (WrapsAround()) {
    int32_t left = 0;
    int32_t right = 0;
    GetWrapBand(&left, &right);
    const CSpriteBounds bounds = sprites->GetBounds(
        spriteId, channel, static_cast<uint32_t>(static_cast<int32_t>(animCounter)));
    int32_t copyX = screenX;
    // When the sprite's bounds cross the right band edge, the copy is drawn one active width to
    // the left; when they cross the left edge, one width to the right.
    if (geometry::ToPixels(x) + bounds.right > geometry::ToPixels(right)) {
      copyX = screenX - activeWidth;
    } else if (geometry::ToPixels(x) + bounds.left < geometry::ToPixels(left)) {
      copyX = screenX + activeWidth;
    }
    if (copyX != screenX) {
      sprites->Draw(spriteId, drawList, channel,
                    static_cast<uint32_t>(static_cast<int32_t>(animCounter)), copyX, screenY, key,
                    transparency + kWrapCopyTransparency, addColour, 1, flip, 0.0, displayAngle,
                    1.0, 1.0, 1.0);
    }
  }
  addColour = kObjectNoColour;
}

void CGameObject::Idle() {}

void CGameObject::SetVelocity(int32_t speed, int32_t direction) {
  const CFixedVector v = geometry::Vector(speed, direction);
  vx = To16(v.x);
  vy = To16(v.y);
}

void CGameObject::SetEffectiveVelocity(int32_t speed, int32_t direction) {
  const CFixedVector v = geometry::Vector(speed, direction);
  evx = To16(v.x);
  evy = To16(v.y);
}

void CGameObject::AddDelta(int32_t speed, int32_t direction) {
  const CFixedVector v = geometry::Vector(speed, direction);
  dvx = To16(dvx + v.x);
  dvy = To16(dvy + v.y);
}

void CGameObject::Accelerate(int32_t speed) { AddDelta(speed, GetVelocity().direction); }

void CGameObject::Brake(int32_t factorX, int32_t factorY) {
  const int16_t fx = To16(factorX);
  const int16_t fy = To16(factorY);
  if (fx != 0) {
    // The braking step is vx * fx / 256; for example, vx 100 with fx 32 subtracts 12 from dvx.
    // When that rounds to 0, a unit step toward zero is taken instead, so slow movement still
    // stops.
    const int16_t k = To16(geometry::WrapMultiply(vx, fx) >> 8);
    if (k != 0) {
      dvx = To16(dvx - k);
    } else if (vx > 0) {
      dvx = To16(dvx - 1);
    } else if (vx < 0) {
      dvx = To16(dvx + 1);
    }
  }
  if (fy != 0) {
    // The vertical fallback follows the delta, not the velocity.
    const int16_t k = To16(geometry::WrapMultiply(vy, fy) >> 8);
    if (k != 0) {
      dvy = To16(dvy - k);
    } else if (dvy > 0) {
      dvy = To16(dvy - 1);
    } else if (dvy < 0) {
      dvy = To16(dvy + 1);
    }
  }
}

void CGameObject::AddKnockback(int32_t speed, int32_t direction) {
  const CFixedVector v = geometry::Vector(speed, direction);
  kvx = To16(kvx + v.x);
  kvy = To16(kvy + v.y);
}

void CGameObject::ClearKnockback() {
  kvx = 0;
  kvy = 0;
}

CPolarVelocity CGameObject::GetVelocity() const {
  return {To16(geometry::Speed(vx, vy)), geometry::VelocityDirection(vx, vy)};
}

void CGameObject::RunMotion() { motion::Run(this); }

void CGameObject::RunMotionEvent(MotionEntry kind, int32_t r0, int32_t r1, int32_t r2) {
  motion::RunEvent(this, kind, r0, r1, r2);
}

void CGameObject::RunConstructor() { motion::RunConstructor(this); }

void CGameObject::RunDestructor() { motion::RunDestructor(this); }

const CMotionProgram* CGameObject::GetMotionProgram() const {
  const CMotionTable* table = NeedService(Services().motionTable, "motionTable");
  return table != nullptr ? table->GetProgram(motionId) : nullptr;
}

void CGameObject::SwitchChannel(int32_t channel) {
  const auto value = static_cast<int16_t>(channel);
  // Setting the same channel again leaves the animation running.
  if (value == this->channel) return;
  this->channel = value;
  animCounter = 0;
}
