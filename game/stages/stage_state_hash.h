#pragma once
// The player status record's part of the per-frame state digest
// (--state-hash); it names the player by its slot.
class StateHash;
class CPlayerStatus;

void HashPlayerStatus(StateHash& hash, const CPlayerStatus& status);
