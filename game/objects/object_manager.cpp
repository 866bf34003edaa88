/*
 * Keeps one family's objects in a fixed array of slots and hands the slots out from a stack of
 * free indices. InitializeList builds the slots with slot 0 on top of the stack, TakeSlot pops and
 * resets one, and Recycle pushes back slots whose objects have died, have no counted children and
 * do not keep their slot. Create and Generate look a type up in the table made by CreateTypes, may
 * refuse bullets that would start out of view, copy the type into the object through SetUp and
 * then run its constructor routine. The per-frame passes walk every slot in index order and test
 * alive and inUse themselves. Kill only clears alive, so a slot reaches the stack no sooner than
 * the next Recycle.
 */
#include "game/objects/object_manager.h"

#include <new>
#include <string_view>

#include "engine/core/heap.h"
#include "engine/core/strings.h"
#include "game/objects/object_stage.h"
#include "platform/message_box.h"

namespace {

// The pool's slot indices are 16-bit.

constexpr std::string_view kErrorCaption = "Error";
constexpr std::string_view kInitializeFailed = "CObjectManager::InitializeListに失敗しました";
constexpr std::string_view kBadFreeSlot = "{75834983-5783-4683-834E-836790B690AC}";
constexpr std::string_view kTooFewChildren = "CObjectManager::Kill() 子供の数が足りない";

// Both texts are converted from UTF-8 before their text is passed to the platform message box; an
// icon of 0 leaves only the OK flag.
void ShowError(std::string_view textUtf8, uint32_t icon) {
  const EString text = EString::FromUtf8(textUtf8);
  const EString caption = EString::FromUtf8(kErrorCaption);
  platform::ShowMessageBox(text.GetText(), caption.GetText(), platform::kMbOk | icon);
}

}  // namespace

// The slots are constructed by placement new in raw heap blocks, so CGameObject must not need
// stricter alignment than those blocks have.
static_assert(alignof(CGameObject) <= 8, "the engine's heaps align blocks to 8 bytes");

CObjectManager::~CObjectManager() { Clear(); }

// The slots were made by placement new, so each destructor is run by hand before the block is
// freed. The reset leaves capacity 0 and top -1, which the passes and TakeSlot read as a pool with
// no slots. The type table is not touched, so slots can be rebuilt without losing the types.
void CObjectManager::DestroySlots() {
  for (int32_t slot = 0; slot < capacity_; ++slot) objects_[slot].~CGameObject();
  yamHeapFree(nullptr, objects_, 0);
  yamHeapFree(nullptr, freeStack_, 0);
  objects_ = nullptr;
  freeStack_ = nullptr;
  capacity_ = 0;
  top_ = -1;
}

// Unlike DestroySlots, this also drops the type table, so the next CreateTypes builds a new one.
void CObjectManager::Clear() {
  DestroySlots();
  yamHeapFree(nullptr, types_, 0);
  types_ = nullptr;
  typeCount_ = 0;
}

void CObjectManager::ReportInitializeFailure() {
  ShowError(kInitializeFailed, platform::kMbIconError);
}

int CObjectManager::InitializeList(int32_t capacity) {
  // The old slots go first in every case, so a zero or negative capacity leaves an empty pool and
  // still returns 0; capacities above kMaxObjectCount are cut so every index fits in int16_t.
  DestroySlots();
  if (capacity <= 0) return 0;
  if (capacity > kMaxObjectCount) capacity = kMaxObjectCount;

  const size_t count = static_cast<size_t>(capacity);
  void* slots = yamHeapAllocate(nullptr, sizeof(CGameObject) * count, 0);
  void* stack = yamHeapAllocate(nullptr, sizeof(int16_t) * count, 0);
  // If either block is missing, both are freed; because DestroySlots already ran, the pool stays
  // empty.
  if (slots == nullptr || stack == nullptr) {
    yamHeapFree(nullptr, slots, 0);
    yamHeapFree(nullptr, stack, 0);
    ReportInitializeFailure();
    return 1;
  }

  objects_ = static_cast<CGameObject*>(slots);
  freeStack_ = static_cast<int16_t*>(stack);
  for (int32_t slot = 0; slot < capacity; ++slot) {
    CGameObject* object = ::new (objects_ + slot) CGameObject();
    object->Reset();
    // The stage and draw list are wired as they are at this moment; TakeSlot wires them again on
    // every hand-out.
    object->manager = this;
    object->drawList = drawList_;
    object->stage = stage_;
    object->slotIndex = static_cast<int16_t>(slot);
  }
  // The stack is filled so that slot 0 is on top and handed out first.
  for (int32_t i = 0; i < capacity; ++i) freeStack_[i] = static_cast<int16_t>(capacity - 1 - i);
  capacity_ = static_cast<int16_t>(capacity);
  // For capacity 3 the stack reads {2, 1, 0} and top_ is 2, so the first TakeSlot returns slot 0,
  // then 1, then 2.
  top_ = static_cast<int16_t>(capacity - 1);
  return 0;
}

int CObjectManager::CreateTypes(int32_t count) {
  if (types_ != nullptr) return 0;  // a table, once made, stays as it is
  if (count <= 0) return 0;
  // The count is clamped like a capacity. On a failed allocation types_ stays null, so GetType
  // returns null for every number.
  if (count > kMaxObjectCount) count = kMaxObjectCount;
  void* table = yamHeapAllocate(nullptr, sizeof(ObjectType) * static_cast<size_t>(count), 0);
  if (table == nullptr) {
    ReportInitializeFailure();
    return 1;
  }
  types_ = static_cast<ObjectType*>(table);
  for (int32_t i = 0; i < count; ++i) ::new (types_ + i) ObjectType();
  typeCount_ = static_cast<int16_t>(count);
  return 0;
}

bool CObjectManager::MayCreate(const ObjectType& type, int32_t x, int32_t y) const {
  // Bullets that would start outside the camera box are never made, unless
  // their kind keeps them going anywhere.
  if (type.kind > 2 || (familyFlags_ & kObjectFlagBullet) == 0) return true;
  // x and y are map pixels, converted to fixed point for the view test. Without a stage, such a
  // bullet is refused.
  return stage_ != nullptr && stage_->IsInView(geometry::ToFixed(x), geometry::ToFixed(y));
}

int32_t CObjectManager::TakeSlot() {
  if (top_ < 0 || freeStack_ == nullptr) return -1;
  // Popping a bad index shows the error and leaves the stack as it is, so every later TakeSlot
  // fails the same way.
  const int32_t slot = freeStack_[top_];
  if (slot < 0 || slot >= capacity_) {
    ShowError(kBadFreeSlot, 0);
    return -1;
  }
  CGameObject& object = objects_[slot];
  object.Reset();
  object.manager = this;
  object.drawList = drawList_;
  object.stage = stage_;
  object.slotIndex = static_cast<int16_t>(slot);
  object.alive = 1;
  object.inUse = 1;
  object.motionEnabled = 1;
  // The popped entry is overwritten with -1, so only the entries up to top_ hold free indices.
  freeStack_[top_] = -1;
  --top_;
  return slot;
}

void CObjectManager::SetUp(int32_t slot, const ObjectType& type, int32_t typeNumber, int32_t x,
                           int32_t y, int32_t angle, int32_t channel, CGameObject* mother) {
  CGameObject& object = objects_[slot];
  object.motionId = type.motion;
  object.spriteId = type.sprite;
  object.layer = type.layer;
  for (int i = 0; i < kObjectTypeRegisters; ++i) object.registers[i] = type.registers[i];
  object.kind = type.kind;

  object.lifetime = type.lifetime;
  object.maxLife = type.maxLife;
  object.life = type.life;
  object.attack = type.attack;
  object.defense = type.defense;
  object.shock = type.shock;
  object.endurance = type.endurance;
  object.recovery = type.recovery;
  object.impact = type.impact;
  object.weight = type.weight;
  object.sputter = type.sputter;
  object.gravity = type.gravity;
  object.friction = type.friction;
  object.defeat = type.defeat;

  object.hitClass = type.hitClass;
  for (int i = 0; i < kObjectReactionCount; ++i) object.reactions[i] = type.reactions[i];

  object.directions = type.directions;
  object.blockSides = type.blockSides;
  object.shapeKind = type.shapeKind;
  // Only shape kind 1 uses the box. Its corners are stored as left-top, right-top, right-bottom,
  // left-bottom.
  object.pointCount = type.shapeKind == 1 ? 4 : 0;
  object.attractRadius = type.attractRadius;
  object.points[0] = {type.boxLeft, type.boxTop};
  object.points[1] = {type.boxRight, type.boxTop};
  object.points[2] = {type.boxRight, type.boxBottom};
  object.points[3] = {type.boxLeft, type.boxBottom};

  object.score = type.score;
  object.itemType = type.itemType;
  object.shotDownEffect = type.shotDownEffect;
  object.vanishEffect = type.vanishEffect;
  object.attracts = type.attracts;
  object.attractable = type.attractable;

  object.x = object.newX = geometry::ToFixed(x);
  object.y = object.newY = geometry::ToFixed(y);
  // The angle is reduced before it is narrowed to 16 bits.
  object.angle = static_cast<int16_t>(geometry::ReduceAngle(angle));
  // The type number is kept in the low bits of flags through kObjectTypeMask, next to the family
  // bits.
  object.flags = familyFlags_ | (typeNumber & kObjectTypeMask);
  object.channel = static_cast<int16_t>(channel);
  object.mother = mother;
}

int32_t CObjectManager::Create(int32_t type, int32_t x, int32_t y, int32_t angle, int32_t channel) {
  return Generate(nullptr, type, x, y, angle, channel);
}

int32_t CObjectManager::Generate(CGameObject* mother, int32_t type, int32_t x, int32_t y,
                                 int32_t angle, int32_t channel) {
  const ObjectType* definition = GetType(type);
  // The type and view checks come before TakeSlot, so a refused create uses up no slot.
  if (definition == nullptr || !MayCreate(*definition, x, y)) return -1;
  const int32_t slot = TakeSlot();
  if (slot < 0) return -1;
  SetUp(slot, *definition, type, x, y, angle, channel, mother);
  if (mother != nullptr) ++mother->childCount;
  objects_[slot].RunConstructor();
  return slot;
}

void CObjectManager::Kill(int32_t slot) {
  CGameObject* object = GetObject(slot);
  if (object == nullptr) return;
  // The destructor routine runs even when the object then stays alive. KillDead retries such an
  // object every frame, so its destructor routine runs again each time.
  object->RunDestructor();
  CGameObject* mother = object->mother;
  if (mother == nullptr) {
    object->alive = 0;
  } else if (mother->childCount > 0) {
    // The mother's count falls here, which lets Recycle free her slot once it reaches zero.
    --mother->childCount;
    object->alive = 0;
  } else {
    // The object stays alive and is offered again next frame.
    ShowError(kTooFewChildren, platform::kMbIconError);
  }
}

// Free slots are tested too. UpdateAll and DrawAll see the flags as of the last run of this pass.
void CObjectManager::UpdateAreaFlags() {
  if (stage_ == nullptr) return;
  for (int32_t slot = 0; slot < capacity_; ++slot) {
    CGameObject& object = objects_[slot];
    object.inView = stage_->IsInView(object.x, object.y) ? 1 : 0;
    object.inActiveArea = stage_->IsInActiveArea(object.x, object.y) ? 1 : 0;
  }
}

void CObjectManager::UpdateAll() {
  // Objects created meanwhile take free slots and are reached when the loop
  // gets there, so the capacity is read on every step.
  for (int32_t slot = 0; slot < capacity_; ++slot) {
    CGameObject& object = objects_[slot];
    if (object.alive == 0 || object.inUse == 0) continue;
    // Kinds 3 and up update anywhere, kind 2 updates in view or in the active area, and kinds 0
    // and 1 only in the active area.
    if (object.inActiveArea != 0 || object.kind >= 3 || (object.kind == 2 && object.inView != 0))
      object.Update();
  }
}

void CObjectManager::BeginAll() {
  for (int32_t slot = 0; slot < capacity_; ++slot) {
    CGameObject& object = objects_[slot];
    if (object.alive != 0 && object.inUse != 0) object.BeginFrame();
  }
}

void CObjectManager::EndAll() {
  for (int32_t slot = 0; slot < capacity_; ++slot) {
    CGameObject& object = objects_[slot];
    if (object.alive != 0 && object.inUse != 0) object.EndFrame();
  }
}

void CObjectManager::KillDead() {
  // The player character's death is the stage's business.
  if ((familyFlags_ & kPlayerCharacterFlags) == kPlayerCharacterFlags) return;
  for (int32_t slot = 0; slot < capacity_; ++slot) {
    CGameObject& object = objects_[slot];
    // A life of exactly 0 counts as dead.
    if (object.alive != 0 && object.inUse != 0 && object.life <= 0) Kill(slot);
  }
}

void CObjectManager::Recycle() {
  for (int32_t slot = 0; slot < capacity_; ++slot) {
    CGameObject& object = objects_[slot];
    // Only objects that hold a slot but have died are returned; a mother whose children still
    // count stays out of the stack.
    if (object.inUse == 0 || object.alive != 0) continue;
    if (object.childCount != 0 || object.keepSlot != 0) continue;
    if (top_ >= capacity_ - 1) break;  // the stack is full
    object.inUse = 0;
    ++top_;
    freeStack_[top_] = static_cast<int16_t>(slot);
  }
}

void CObjectManager::DrawAll() {
  for (int32_t slot = 0; slot < capacity_; ++slot) {
    CGameObject& object = objects_[slot];
    if (object.alive == 0 || object.inUse == 0) continue;
    // A kind-3 object outside the active area still updates but is not drawn; kinds 4 and up draw
    // anywhere.
    if (object.inActiveArea != 0 || object.kind >= 4) object.Draw();
  }
}

void CObjectManager::ShiftAll(int32_t dx, int32_t dy) {
  for (int32_t slot = 0; slot < capacity_; ++slot) {
    CGameObject& object = objects_[slot];
    // Dead objects still waiting for Recycle are not moved.
    if (object.alive == 0) continue;
    object.x = geometry::WrapAdd(object.x, dx);
    object.newX = geometry::WrapAdd(object.newX, dx);
    object.y = geometry::WrapAdd(object.y, dy);
    object.newY = geometry::WrapAdd(object.newY, dy);
  }
}
