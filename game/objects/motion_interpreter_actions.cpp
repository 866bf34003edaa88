// Instructions that act beyond the object's movement: creating and
// generating objects, the animation channel, dying, the combat values and
// sound.
#include "game/frame/services.h"
#include "game/objects/motion_interpreter_internal.h"
#include "game/objects/motion_opcodes.h"
#include "game/objects/object_manager.h"
#include "game/objects/object_stage.h"
#include "game/resources/sound_table.h"

namespace motion::detail {
namespace {

// The pools the create and generate opcodes name, in opcode order.
constexpr int kCreateFamilies[kCreateFamilyCount] = {
    kFamilySb, kFamilyIt, kFamilyEa, kFamilyEb, kFamilyEc, kFamilyEf, kFamilyMo,
};

struct Creation {
  int32_t distance = 0;
  int32_t direction = 0;  // relative to the creator's angle
  int32_t type = 0;
  int32_t speed = 0;
  int32_t velocityDirection = 0;  // relative to the creator's angle
};

// Creates (or, with generate, makes a child of self) an object d pixels
// away in direction (angle mod 512) + a, with its velocity set.
void CreateObject(CGameObject& self, int family, const Creation& c, bool generate,
                  bool fromNextPosition) {
  if (self.stage == nullptr) return;
  CObjectManager* pool = self.stage->GetObjectManager(family);
  if (pool == nullptr) return;
  const int32_t facing = geometry::ReduceAngle(self.angle);
  const int32_t b = geometry::WrapAdd(facing, c.direction);
  const int32_t px = fromNextPosition ? self.newX : self.x;
  const int32_t py = fromNextPosition ? self.newY : self.y;
  const int32_t x =
      geometry::WrapAdd(px >> 8, geometry::WrapMultiply(geometry::Cosine(b), c.distance) >> 16);
  const int32_t y =
      geometry::WrapAdd(py >> 8, geometry::WrapMultiply(geometry::Sine(b), c.distance) >> 16);
  const int32_t slot = generate ? pool->Generate(&self, c.type, x, y, b, 0)
                                : pool->Create(c.type, x, y, b, 0);
  CGameObject* created = pool->GetObject(slot);
  if (created == nullptr) return;
  const int32_t velocityDirection = geometry::WrapAdd(facing, c.velocityDirection);
  created->SetVelocity(c.speed, velocityDirection);
  created->SetEffectiveVelocity(c.speed, velocityDirection);
}

void ExecuteCreation(CGameObject& self, const MotionInstruction& in) {
  const int32_t offset = in.opcode - kCreateFirst;  // 0 .. 36
  const int32_t group = offset / 10;                // create, generate, and their ur forms
  const int32_t family = offset % 10;
  if (family >= kCreateFamilyCount) return;
  const bool generate = group == 1 || group == 3;
  const bool fromRegisters = group >= 2;

  Creation c;
  int32_t values[5];
  for (int i = 0; i < 5; ++i) {
    if (!fromRegisters) {
      values[i] = in.a[i];
      continue;
    }
    const int32_t* r = Register(self, in.a[i]);
    if (r == nullptr) return;
    values[i] = *r;
  }
  c.distance = values[0];
  c.direction = values[1];
  c.type = static_cast<int16_t>(values[2]);  // type numbers are 16-bit in every form
  c.speed = values[3];
  c.velocityDirection = values[4];
  // Only the plain createsb measures from the next position; every
  // register form measures from the position.
  const bool fromNextPosition = in.opcode == kCreateFirst + kCreateSb;
  CreateObject(self, kCreateFamilies[family], c, generate, fromNextPosition);
}

// The nine combat values in opcode order.
int16_t* CombatValue(CGameObject& self, int32_t index) {
  int16_t* values[] = {&self.attack,    &self.defense, &self.defeat,
                       &self.shock,     &self.endurance, &self.recovery,
                       &self.impact,    &self.weight,  &self.sputter};
  return index >= 0 && index < 9 ? values[index] : nullptr;
}

}  // namespace

void ExecuteActions(CGameObject& self, const MotionInstruction& in) {
  const int32_t opcode = in.opcode;
  const int32_t* a = in.a;
  if (opcode >= kCreateFirst && opcode < kGenerateUrFirst + kCreateFamilyCount) {
    ExecuteCreation(self, in);
    return;
  }
  if (opcode >= kSetAttack && opcode <= kSetSputter) {
    int16_t* value = CombatValue(self, opcode - kSetAttack);
    const int32_t* r = Register(self, a[0]);
    if (value != nullptr && r != nullptr) *value = static_cast<int16_t>(*r);
    return;
  }
  if (opcode >= kGetAttack && opcode <= kGetSputter) {
    const int16_t* value = CombatValue(self, opcode - kGetAttack);
    int32_t* r = Register(self, a[0]);
    if (value != nullptr && r != nullptr) *r = *value;
    return;
  }
  switch (opcode) {
    case kChannel:
      self.SwitchChannel(a[0]);
      break;
    case kChannelUr:
      if (const int32_t* r = Register(self, a[0])) self.SwitchChannel(*r);
      break;
    case kKillSelf:
      self.life = 0;
      break;
    case kSound:
      if (CSoundTable* sounds = NeedService(Services().soundTable, "soundTable"))
        sounds->Play(a[0], a[1] != 0 ? 1 : 0);
      break;
    default:
      break;
  }
}

}  // namespace motion::detail
