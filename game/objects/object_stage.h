#pragma once
// What an object sees of the scene or stage that owns its pools: the
// camera (centre, box and active area, the area tests) and the eight
// family pools. Scenes implement it; objects, the interpreter and the
// collision pass reach their stage only through it.
#include <cstdint>

#include "game/frame/camera.h"

class CObjectManager;

// The families, in the order the stage keeps its pools.
enum ObjectFamily : int {
  kFamilySc = 0,  // the player character
  kFamilySb = 1,  // the player's shots
  kFamilyEc = 2,  // enemy characters
  kFamilyEb = 3,  // enemy bullets
  kFamilyEa = 4,  // enemy attacks
  kFamilyMo = 5,  // map objects
  kFamilyIt = 6,  // items
  kFamilyEf = 7,  // effects
  kFamilyCount = 8,
};

class CObjectStage : public CCamera {
 public:
  CObjectStage() = default;
  virtual ~CObjectStage() = default;
  CObjectStage(const CObjectStage&) = delete;
  CObjectStage& operator=(const CObjectStage&) = delete;

  // The pool of a family; null for a family out of range or a stage
  // without pools.
  virtual CObjectManager* GetObjectManager(int family) = 0;
};
