/*
 * Feeds the live object state of a pool into a StateHash in a fixed order. HashPool adds the
 * free-stack top, then each in-use slot's number followed by the object's fields from HashObject.
 * Pointers are hashed as the slot index of the object they point at, so the digest does not depend
 * on where objects sit in memory. Reordering any Add changes every digest.
 */
#include "game/objects/object_state_hash.h"

#include "game/objects/game_object.h"
#include "game/objects/object_manager.h"

void HashObject(StateHash& hash, const CGameObject& o) {
  // Body.
  hash.Add(o.x), hash.Add(o.y), hash.Add(o.newX), hash.Add(o.newY);
  hash.Add(o.displayAngle), hash.Add(o.angle);
  hash.Add(o.vx), hash.Add(o.vy), hash.Add(o.evx), hash.Add(o.evy);
  hash.Add(o.dvx), hash.Add(o.dvy), hash.Add(o.kvx), hash.Add(o.kvy);
  hash.Add(o.inView), hash.Add(o.inActiveArea);
  hash.Add(o.blockedLeft), hash.Add(o.blockedRight), hash.Add(o.blockedUp);
  hash.Add(o.blockedDown), hash.Add(o.onGround), hash.Add(o.age);
  hash.Add(o.blinkTimer), hash.Add(o.freezeCounter), hash.Add(o.invincibleTimer);
  hash.Add(o.hiddenTimer), hash.Add(o.life);
  // Status.
  hash.Add(o.maxLife), hash.Add(o.lifetime), hash.Add(o.attack), hash.Add(o.defense);
  hash.Add(o.defeat), hash.Add(o.shock), hash.Add(o.endurance), hash.Add(o.recovery);
  hash.Add(o.impact), hash.Add(o.weight), hash.Add(o.sputter), hash.Add(o.gravity);
  hash.Add(o.friction), hash.Add(o.score), hash.Add(o.itemType), hash.Add(o.shotDownEffect);
  hash.Add(o.vanishEffect), hash.Add(o.kind), hash.Add(o.attracts), hash.Add(o.attractable);
  hash.Add(o.keepSlot);
  // Motion and sprite.
  hash.Add(o.motionId), hash.Add(o.previousPc), hash.Add(o.pc);
  hash.AddAll(o.registers);
  hash.Add(o.layer), hash.Add(o.transparency), hash.Add(o.addColour), hash.Add(o.spriteId);
  hash.Add(o.channel), hash.Add(o.animCounter);
  // Shape.
  hash.Add(o.shapeKind), hash.Add(o.pointCount), hash.Add(o.attractRadius);
  for (const CHitPoint& point : o.points) hash.Add(point.x), hash.Add(point.y);
  hash.Add(o.directions), hash.Add(o.blockSides), hash.Add(o.hitClass);
  hash.AddAll(o.reactions);
  // Own fields.
  hash.Add(o.inUse), hash.Add(o.alive), hash.Add(o.slotIndex), hash.Add(o.childCount);
  hash.Add(o.flags), hash.Add(o.motionEnabled);
  // -1 stands for no mother. Only the slot index is added, so mothers in different pools with the
  // same index hash alike.
  hash.Add(o.mother != nullptr ? o.mother->slotIndex : int16_t{-1});
  hash.Add(o.playerCharacter != nullptr ? o.playerCharacter->slotIndex : int16_t{-1});
}

void HashPool(StateHash& hash, const CObjectManager& pool) {
  // Only the top is added, which reflects how many slots are free but not their order in the
  // stack.
  hash.Add(pool.GetTop());
  for (int32_t slot = 0; slot < pool.GetCapacity(); ++slot) {
    const CGameObject* object = pool.GetObject(slot);
    // Objects that died but still hold their slot are hashed. The slot number goes in first, so
    // the same object in another slot gives another digest.
    if (object->inUse == 0) continue;
    hash.Add(slot);
    HashObject(hash, *object);
  }
}
