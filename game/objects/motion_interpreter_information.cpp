// Instructions that read the mother, the player character, the object
// itself and its terrain contacts into registers, the point instructions
// and the mother's life. Positions come out in whole pixels; an absent
// mother or player character leaves the registers as they were.
#include "game/objects/motion_interpreter_internal.h"
#include "game/objects/motion_opcodes.h"
#include "game/objects/object_stage.h"

namespace motion::detail {
namespace {

// The reads shared by the mother (300 ...) and the player character
// (400 ...) forms, by their offset from the first opcode of the group.
enum OtherRead : int32_t {
  // These are offsets from each group's first opcode; offset 8 has no read and falls to the
  // default, doing nothing.
  kReadDistance = 0,
  kReadDirection = 1,
  kReadAngle = 2,
  kReadRelPosition = 3,
  kReadMapPosition = 4,
  kReadMaxLife = 5,
  kReadCurLife = 6,
  kReadChannel = 7,
  // The mother group ends at kGetMotherChannel, so only the player character group reaches this
  // offset.
  kReadSetId = 9,
};

// A missing register leaves the value unwritten and the instruction does nothing.
void SetIf(int32_t* r, int32_t value) {
  if (r != nullptr) *r = value;
}

void ReadOther(CGameObject& self, const CGameObject* other, int32_t read,
               const MotionInstruction& in) {
  // An absent mother or player character leaves every register unchanged.
  if (other == nullptr) return;
  int32_t* r0 = Register(self, in.a[0]);
  switch (read) {
    case kReadDistance:
      SetIf(r0, DistanceBetween(self, *other));
      break;
    case kReadDirection:
      SetIf(r0, geometry::ReduceAngle(DirectionBetween(self, *other)));
      break;
    case kReadAngle:
      SetIf(r0, geometry::ReduceAngle(other->angle));
      break;
    case kReadRelPosition: {
      // Where self lies as seen from the other, relative to its facing.
      int32_t* r1 = Register(self, in.a[1]);
      if (r0 == nullptr || r1 == nullptr) break;
      *r0 = DistanceBetween(self, *other);
      *r1 = geometry::ReduceAngle(DirectionBetween(self, *other) - other->angle - kHalfTurn);
      break;
    }
    case kReadMapPosition: {
      int32_t* r1 = Register(self, in.a[1]);
      if (r0 == nullptr || r1 == nullptr) break;
      *r0 = PixelX(*other);
      *r1 = PixelY(*other);
      break;
    }
    case kReadMaxLife:
      SetIf(r0, other->maxLife);
      break;
    case kReadCurLife:
      SetIf(r0, other->life);
      break;
    case kReadChannel:
      SetIf(r0, other->channel);
      break;
    case kReadSetId:
      SetIf(r0, other->GetTypeNumber());
      break;
    default:
      break;
  }
}

// The point d pixels from the position in direction (angle mod 512) + a,
// in whole pixels.
void PositionTarget(CGameObject& self, int32_t distance, int32_t direction, int32_t* rx,
                    int32_t* ry) {
  // Cosine times distance, shifted by 8, is the offset in the same units as x; the sum is then
  // shifted by 8 into whole pixels.
  const int32_t b = geometry::WrapAdd(geometry::ReduceAngle(self.angle), direction);
  *rx = geometry::WrapAdd(self.x, geometry::WrapMultiply(geometry::Cosine(b), distance) >> 8) >> 8;
  *ry = geometry::WrapAdd(self.y, geometry::WrapMultiply(geometry::Sine(b), distance) >> 8) >> 8;
}

void ChangeMotherLife(CGameObject& self, int32_t amount) {
  // A wrapping add with no clamp to maxLife or to zero, so a decrease can take the mother's life
  // below zero.
  if (CGameObject* mother = Mother(self)) mother->life = geometry::WrapAdd(mother->life, amount);
}

void ExecuteSelf(CGameObject& self, const MotionInstruction& in) {
  const int32_t* a = in.a;
  // Both registers are looked up first; reads that need two registers do nothing unless both
  // exist.
  int32_t* r0 = Register(self, a[0]);
  int32_t* r1 = Register(self, a[1]);
  switch (in.opcode) {
    case kGetSelfAngle:
      SetIf(r0, geometry::ReduceAngle(self.angle));
      break;
    case kGetSelfMapPosition:
      if (r0 == nullptr || r1 == nullptr) break;
      *r0 = PixelX(self);
      *r1 = PixelY(self);
      break;
    case kGetSelfScrPosition:
      if (r0 == nullptr || r1 == nullptr || self.stage == nullptr) break;
      *r0 = PixelX(self) - (self.stage->GetCameraX() >> 8) + 320;
      *r1 = PixelY(self) - (self.stage->GetCameraY() >> 8) + 240;
      break;
    case kGetSelfMaxLife:
      SetIf(r0, self.maxLife);
      break;
    case kGetSelfCurLife:
      SetIf(r0, self.life);
      break;
    case kGetSelfChannel:
      SetIf(r0, self.channel);
      break;
    case kGetSelfVelocity: {
      if (r0 == nullptr || r1 == nullptr) break;
      const CPolarVelocity velocity = self.GetVelocity();
      *r0 = velocity.speed;
      *r1 = velocity.direction;
      break;
    }
    case kGetCannotMoveLeft:
      SetIf(r0, self.blockedLeft);
      break;
    case kGetCannotMoveRight:
      SetIf(r0, self.blockedRight);
      break;
    case kGetCannotMoveUp:
      SetIf(r0, self.blockedUp);
      break;
    case kGetCannotMoveDown:
      SetIf(r0, self.blockedDown);
      break;
    case kGetOnGround:
      // Any non-zero ground flag reads as 1.
      SetIf(r0, self.onGround != 0 ? 1 : 0);
      break;
    default:
      break;
  }
}

}  // namespace

void ExecuteInformation(CGameObject& self, const MotionInstruction& in) {
  const int32_t* a = in.a;
  const int32_t opcode = in.opcode;
  // Both groups are read by offset, so their opcodes must keep the order of OtherRead.
  if (opcode >= kGetMotherDistance && opcode <= kGetMotherChannel) {
    ReadOther(self, Mother(self), opcode - kGetMotherDistance, in);
    return;
  }
  if (opcode >= kGetCharaDistance && opcode <= kGetCharaSetId) {
    // The player character has no channel read.
    if (opcode - kGetCharaDistance == kReadChannel) return;
    ReadOther(self, PlayerCharacter(self), opcode - kGetCharaDistance, in);
    return;
  }
  switch (opcode) {
    case kIncreaseMotLife:
      ChangeMotherLife(self, a[0]);
      break;
    case kDecreaseMotLife:
      // Negating by wrapping subtraction keeps a0 = INT32_MIN as INT32_MIN instead of overflowing.
      ChangeMotherLife(self, geometry::WrapSubtract(0, a[0]));
      break;
    case kIncreaseMotLifeUr:
      if (const int32_t* r = Register(self, a[0])) ChangeMotherLife(self, *r);
      break;
    case kDecreaseMotLifeUr:
      if (const int32_t* r = Register(self, a[0])) {
        ChangeMotherLife(self, geometry::WrapSubtract(0, *r));
      }
      break;
    case kGetPosTarget: {
      int32_t* rx = Register(self, a[2]);
      int32_t* ry = Register(self, a[3]);
      // In the plain form a0 and a1 are the distance and direction themselves; the results go to
      // registers a2 and a3.
      if (rx != nullptr && ry != nullptr) PositionTarget(self, a[0], a[1], rx, ry);
      break;
    }
    case kGetPosTargetUr: {
      const int32_t* rd = Register(self, a[0]);
      const int32_t* ra = Register(self, a[1]);
      int32_t* rx = Register(self, a[2]);
      int32_t* ry = Register(self, a[3]);
      if (rd != nullptr && ra != nullptr && rx != nullptr && ry != nullptr) {
        PositionTarget(self, *rd, *ra, rx, ry);
      }
      break;
    }
    default:
      // Everything else, unknown opcodes included, goes to the self reads, whose default does
      // nothing.
      ExecuteSelf(self, in);
      break;
  }
}

}  // namespace motion::detail
