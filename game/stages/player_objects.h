#pragma once
// Small helpers of the player control: sounds, and objects created around
// the player in the effect pool.
#include <cstdint>

#include "game/frame/services.h"
#include "game/objects/game_object.h"
#include "game/objects/object_manager.h"
#include "game/objects/object_stage.h"
#include "game/resources/sound_table.h"

namespace player_objects {

inline void PlaySound(int32_t id) {
  if (Services().soundTable != nullptr) NeedService(Services().soundTable, "soundTable")->Play(id, 0);
}

inline CObjectManager* EffectPool(const CGameObject* player) {
  return player != nullptr && player->stage != nullptr
             ? player->stage->GetObjectManager(kFamilyEf)
             : nullptr;
}

// Creates an effect at (x, y) px in the player's stage.
inline void CreateEffect(const CGameObject* player, int32_t type, int32_t x, int32_t y,
                         int32_t channel = 0) {
  if (CObjectManager* pool = EffectPool(player)) pool->Create(type, x, y, 0, channel);
}

// Moves a spawn point that lies off the playfield sideways by its width.
inline int32_t WrapSpawnX(const CObjectStage& stage, int32_t x) {
  const int32_t left = geometry::ToPixels((stage.GetBoxWidth() - stage.GetActiveWidth()) / 2);
  const int32_t width = geometry::ToPixels(stage.GetActiveWidth());
  if (x < left) return x + width;
  if (x > left + width) return x - width;
  return x;
}

// Generates a child of the player in the effect pool, distance px from it
// in a direction, with the player's angle.
inline void GenerateAhead(CGameObject& player, int32_t type, int32_t distance,
                          int32_t direction) {
  CObjectManager* pool = EffectPool(&player);
  if (pool == nullptr) return;
  const CFixedVector offset = geometry::Vector(distance, direction);
  const int32_t x = WrapSpawnX(*player.stage, geometry::ToPixels(player.x) + offset.x);
  const int32_t y = geometry::ToPixels(player.y) + offset.y;
  pool->Generate(&player, type, x, y, player.angle, 0);
}

}  // namespace player_objects
