#pragma once
// The game objects' part of a state digest (--state-hash).
#include "engine/core/state_hash.h"

class CGameObject;
class CObjectManager;

// Every field of a live object; the mother and the player character as the
// slot they sit in (-1 for none).
void HashObject(StateHash& hash, const CGameObject& object);
// The pool's free stack and every object in use, with its slot number.
void HashPool(StateHash& hash, const CObjectManager& pool);
