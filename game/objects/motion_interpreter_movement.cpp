// Velocity, angle, placement and orientation instructions, and the recoil
// the player character takes. The "ur" forms read every argument from the
// registers they name and do nothing when one is not a register.
#include "game/objects/motion_interpreter_internal.h"
#include "game/objects/motion_opcodes.h"
#include "game/objects/object_stage.h"

namespace motion::detail {
namespace {

constexpr int32_t kScreenCentreX = 320;
constexpr int32_t kScreenCentreY = 240;

int16_t To16(int32_t value) { return static_cast<int16_t>(value); }

// The arguments of an instruction: the values themselves, or for the
// register forms the registers they name. False when a named register
// does not exist.
bool Arguments(CGameObject& self, const MotionInstruction& in, bool fromRegisters, int count,
               int32_t* values) {
  for (int i = 0; i < count; ++i) {
    if (!fromRegisters) {
      values[i] = in.a[i];
      continue;
    }
    const int32_t* r = Register(self, in.a[i]);
    if (r == nullptr) return false;
    values[i] = *r;
  }
  return true;
}

void Place(CGameObject& self, int32_t x, int32_t y) {
  self.x = self.newX = x;
  self.y = self.newY = y;
}

void FaceToward(CGameObject& self, int32_t x, int32_t y, int32_t turn) {
  const int32_t direction = geometry::PointDirection(PixelX(self), PixelY(self), x, y);
  self.angle = To16(geometry::ReduceAngle(direction + turn));
}

void FaceObject(CGameObject& self, const CGameObject* other, int32_t turn) {
  if (other == nullptr) return;
  self.angle = To16(geometry::ReduceAngle(DirectionBetween(self, *other) + turn));
}

// The placement instructions (800 ... and their register forms).
void ExecutePlacement(CGameObject& self, int32_t plain, const int32_t* v) {
  switch (plain) {
    case kKeepMapPosition:
      Place(self, geometry::ToFixed(v[0]), geometry::ToFixed(v[1]));
      break;
    case kKeepScrPosition: {
      if (self.stage == nullptr) break;
      const int32_t cx = self.stage->GetCameraX() & ~0xFF;
      const int32_t cy = self.stage->GetCameraY() & ~0xFF;
      Place(self, geometry::WrapAdd(cx, geometry::ToFixed(geometry::WrapSubtract(v[0], kScreenCentreX))),
            geometry::WrapAdd(cy, geometry::ToFixed(geometry::WrapSubtract(v[1], kScreenCentreY))));
      break;
    }
    case kKeepMotPosition: {
      const CGameObject* mother = Mother(self);
      if (mother == nullptr) break;
      const CFixedVector offset = geometry::Vector(v[0], geometry::WrapAdd(v[1], mother->angle));
      Place(self, geometry::ToFixed((mother->newX >> 8) + offset.x),
            geometry::ToFixed((mother->newY >> 8) + offset.y));
      break;
    }
    default:
      break;
  }
}

// The velocity and angle instructions that have register forms (700 ...).
void ExecuteVelocity(CGameObject& self, int32_t plain, bool fromRegisters, const int32_t* v) {
  switch (plain) {
    case kSetVelocity:
      self.SetVelocity(v[0], v[1]);
      break;
    case kAccell:
      self.Accelerate(v[0]);
      break;
    case kAddVelocAbs:
      // The plain form takes both values as 16-bit numbers.
      if (fromRegisters) {
        self.AddDelta(v[0], v[1]);
      } else {
        self.AddDelta(To16(v[0]), To16(v[1]));
      }
      break;
    case kAddVelocRel: {
      const int32_t direction = geometry::WrapAdd(self.GetVelocity().direction, v[1]);
      if (fromRegisters) {
        self.AddDelta(v[0], direction);
      } else {
        self.AddDelta(To16(v[0]), To16(direction));
      }
      break;
    }
    case kBrake:
      self.Brake(v[0], v[1]);
      break;
    case kTurn:
      self.angle = To16(geometry::ReduceAngle(geometry::WrapAdd(self.angle, v[0])));
      break;
    case kSetAngle:
      self.angle = To16(geometry::ReduceAngle(v[0]));
      break;
    case kSetVelocityX:
      self.vx = self.evx = To16(v[0]);
      break;
    case kSetVelocityY:
      self.vy = self.evy = To16(v[0]);
      break;
    default:
      break;
  }
}

// How many arguments each velocity or placement instruction takes.
int ArgumentCount(int32_t plain) {
  switch (plain) {
    case kAccell:
    case kTurn:
    case kSetAngle:
    case kSetVelocityX:
    case kSetVelocityY:
      return 1;
    default:
      return 2;
  }
}

void ExecuteOrientation(CGameObject& self, const MotionInstruction& in) {
  const int32_t* a = in.a;
  switch (in.opcode) {
    // The effective component becomes the new (negated) base component,
    // not the negated effective one: in a hit routine after a frame with
    // gravity, that frame's gravity is dropped (docs/deliberate-behaviour.md).
    case kInverseVelocityX:
      self.vx = self.evx = To16(-self.vx);
      break;
    case kInverseVelocityY:
      self.vy = self.evy = To16(-self.vy);
      break;
    case kSetAngleToVector:
      self.angle = To16(geometry::ReduceAngle(self.GetVelocity().direction));
      break;
    case kSetVectorToAngle:
      self.SetVelocity(self.GetVelocity().speed, self.angle);
      break;
    case kSetAngleToMothAngle:
      if (const CGameObject* mother = Mother(self)) self.angle = mother->angle;
      break;
    case kAimChara:
      FaceObject(self, PlayerCharacter(self), 0);
      break;
    case kAntiChara:
      FaceObject(self, PlayerCharacter(self), kHalfTurn);
      break;
    case kAimMother:
      FaceObject(self, Mother(self), 0);
      break;
    case kAntiMother:
      FaceObject(self, Mother(self), kHalfTurn);
      break;
    case kAimMapPosition:
      FaceToward(self, a[0], a[1], 0);
      break;
    case kAntiMapPosition:
      FaceToward(self, a[0], a[1], kHalfTurn);
      break;
    case kAimScrPosition:
    case kAntiScrPosition: {
      // The map point under the screen pixel.
      if (self.stage == nullptr) break;
      const int32_t x = a[0] - kScreenCentreX + (self.stage->GetCameraX() >> 8);
      const int32_t y = a[1] - kScreenCentreY + (self.stage->GetCameraY() >> 8);
      FaceToward(self, x, y, in.opcode == kAntiScrPosition ? kHalfTurn : 0);
      break;
    }
    case kRecoil:
      if (CGameObject* player = PlayerCharacter(self)) player->AddDelta(a[0], player->angle);
      break;
    default:
      break;
  }
}

}  // namespace

void ExecuteMovement(CGameObject& self, const MotionInstruction& in) {
  const int32_t opcode = in.opcode;
  const bool velocity = opcode >= kSetVelocity && opcode <= kSetVelocityY;
  const bool velocityUr = opcode >= kSetVelocityUr && opcode <= kSetVelocityYUr;
  const bool placement = opcode >= kKeepMapPosition && opcode <= kKeepMotPosition;
  const bool placementUr = opcode >= kKeepMapPositionUr && opcode <= kKeepMotPositionUr;
  if (!velocity && !velocityUr && !placement && !placementUr) {
    ExecuteOrientation(self, in);
    return;
  }
  const bool fromRegisters = velocityUr || placementUr;
  const int32_t plain = fromRegisters ? opcode - 50 : opcode;
  int32_t values[2] = {0, 0};
  if (!Arguments(self, in, fromRegisters, ArgumentCount(plain), values)) return;
  if (velocity || velocityUr) {
    ExecuteVelocity(self, plain, fromRegisters, values);
  } else {
    ExecutePlacement(self, plain, values);
  }
}

}  // namespace motion::detail
