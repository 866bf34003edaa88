#pragma once
// CObjectManager: the pool of one object family. A fixed array of object
// slots with a stack of free slot indices, the family flags every object of
// the pool carries, and the family's object types read from its type file
// (Object\Obj_SC.txt ... Obj_EF.txt).
//
// Motions, event scripts, collisions and stages create objects by type
// number; the stage frame (object_frame.h) runs the per-frame passes below
// over every pool in a fixed order.
#include <cstdint>

#include "game/objects/game_object.h"

class CObjectStage;
class CDrawList;

// The flags of each pool, indexed by ObjectFamily (object_stage.h order:
// sc, sb, ec, eb, ea, mo, it, ef).
inline constexpr int32_t kFamilyPoolFlags[8] = {
    0x220000,  // sc: the player character
    0x210000,  // sb: the player's shots
    0x420000,  // ec: enemy characters
    0x410000,  // eb: enemy bullets
    0x410000,  // ea: enemy attacks
    0x40000,   // mo: map objects
    0x100000,  // it: items
    0x80000,   // ef: effects
};
// The player character's family (sc) and the player shots' (sb): objects
// of the family have both bits set.
inline constexpr int32_t kPlayerCharacterFlags = 0x220000;
inline constexpr int32_t kPlayerShotFlags = 0x210000;

inline constexpr int kObjectTypeRegisters = 8;
// Most objects of a pool and most types of a family (16-bit slot numbers).
inline constexpr int32_t kMaxObjectCount = 32767;

// One object type of a family: everything an object is set up from.
struct ObjectType {
  // setbase
  int16_t motion = 0;
  int16_t sprite = 0;
  int16_t layer = 0;
  int32_t registers[kObjectTypeRegisters] = {};
  int16_t kind = 0;
  // setparam
  int16_t lifetime = 0;
  int32_t maxLife = 0;
  int32_t life = 0;
  int16_t attack = 0;
  int16_t defense = 0;
  int16_t shock = 0;
  int16_t endurance = 0;
  int16_t recovery = 0;
  int16_t impact = 0;
  int16_t weight = 0;
  int16_t sputter = 0;
  int16_t gravity = 0;
  int16_t friction = 0;
  int16_t defeat = 0;
  // settype
  int16_t hitClass = -1;
  int16_t reactions[kObjectReactionCount] = {};
  // setshape
  int16_t directions = 0;
  int16_t blockSides = 0;
  int16_t shapeKind = 0;
  int16_t attractRadius = 0;
  int16_t boxLeft = 0;
  int16_t boxRight = 0;
  int16_t boxTop = 0;
  int16_t boxBottom = 0;
  // setetc
  int32_t score = 0;
  int16_t itemType = -1;
  int16_t shotDownEffect = -1;
  int16_t vanishEffect = -1;
  uint8_t attracts = 0;
  uint8_t attractable = 0;
};

class CObjectManager {
 public:
  CObjectManager() = default;
  ~CObjectManager();
  CObjectManager(const CObjectManager&) = delete;
  CObjectManager& operator=(const CObjectManager&) = delete;

  // The stage, draw list and family flags given to every object. Set
  // before the type file is read.
  void SetStage(CObjectStage* stage) { stage_ = stage; }
  void SetDrawList(CDrawList* drawList) { drawList_ = drawList; }
  void SetFamilyFlags(int32_t familyFlags) { familyFlags_ = familyFlags; }
  CObjectStage* GetStage() const { return stage_; }
  CDrawList* GetDrawList() const { return drawList_; }
  int32_t GetFamilyFlags() const { return familyFlags_; }

  // Destroys the slots, the free stack and the type table.
  void Clear();
  // capacity fresh slots, all free; slot 0 is handed out first. 1 (with a
  // message, the pool left empty) when the memory cannot be had, else 0.
  int InitializeList(int32_t capacity);
  // The type table of count entries, created only when none exists. 1 when
  // it cannot be allocated (reported), else 0.
  int CreateTypes(int32_t count);
  // Reads an object type file into this pool (object_types.cpp).
  void LoadTypes(const char* path);

  // Sets up an object of the type at map pixel (x, y); its constructor
  // routine runs. The slot index, or -1 when the pool is full, the type
  // does not exist, or a bullet of kind 2 or less would start out of view.
  int32_t Create(int32_t type, int32_t x, int32_t y, int32_t angle, int32_t channel);
  // As Create, with the mother given (her child count rises by one before
  // the constructor routine runs).
  int32_t Generate(CGameObject* mother, int32_t type, int32_t x, int32_t y, int32_t angle,
                   int32_t channel);
  // Ends the object in the slot: its destructor routine runs, and it dies
  // unless its mother's child count has run out (reported).
  void Kill(int32_t slot);

  // The per-frame passes, each over every slot in slot order.
  void UpdateAreaFlags();
  void UpdateAll();
  void BeginAll();
  void EndAll();
  void KillDead();
  void Recycle();
  void DrawAll();
  // Moves every alive object's position and next position (fixed point).
  void ShiftAll(int32_t dx, int32_t dy);

  int32_t GetCapacity() const { return capacity_; }
  // The top index of the free stack; -1 when no slot is free.
  int32_t GetTop() const { return top_; }
  // The object in a slot, or null outside the pool.
  CGameObject* GetObject(int32_t slot) const {
    return slot >= 0 && slot < capacity_ ? objects_ + slot : nullptr;
  }

  int32_t GetTypeCount() const { return typeCount_; }
  // The type of a number, or null when there is none.
  ObjectType* GetType(int32_t type) const {
    return types_ != nullptr && type >= 0 && type < typeCount_ ? types_ + type : nullptr;
  }

 private:
  // Takes the top free slot and readies its object; -1 when none is free.
  int32_t TakeSlot();
  // Type, position, angle, flags and channel into the object in the slot.
  void SetUp(int32_t slot, const ObjectType& type, int32_t typeNumber, int32_t x, int32_t y,
             int32_t angle, int32_t channel, CGameObject* mother);
  // Whether Create may set up a type at (x, y) at all.
  bool MayCreate(const ObjectType& type, int32_t x, int32_t y) const;
  void DestroySlots();
  static void ReportInitializeFailure();

  CGameObject* objects_ = nullptr;
  int16_t* freeStack_ = nullptr;
  int16_t capacity_ = 0;
  int16_t top_ = -1;
  CDrawList* drawList_ = nullptr;
  CObjectStage* stage_ = nullptr;
  int32_t familyFlags_ = 0;
  ObjectType* types_ = nullptr;
  int16_t typeCount_ = 0;
};
