/*
 * Keeps the entries sorted by decreasing count. IncreaseSymbol counts one entry and slides it
 * forward past lighter entries, which shifts their indexes, and halves every count once the total
 * reaches the limit. FindSymbol scans the entries in their current order.
 */
#include "engine/media/quvra_prob_model.h"

void QUVRAProbModel::Initialize() {
  total = kProbModelEntries;
  entryCount = kProbModelEntries;
  for (uint32_t i = 0; i < 256; i++) entries[i] = {1, static_cast<int16_t>(i)};
  entries[256] = {1, kProbEscapeSymbol};
  for (QUVRAProbEntry& entry : secondary) entry = {0, kProbEscapeSymbol};
}

uint32_t QUVRAProbModel::IncreaseSymbol(uint32_t index) {
  QUVRAProbEntry entry = entries[index];
  entry.count++;
  // Stop behind the first entry that is at least as frequent.
  while (index > 0 && entries[index - 1].count < entry.count) {
    entries[index] = entries[index - 1];
    index--;
  }
  entries[index] = entry;
  if (++total >= kProbModelHalvingTotal) {
    total = 0;
    for (uint32_t i = 0; i < entryCount; i++) {
      // Rounding up keeps every count at least 1: a 1 stays 1 and a 3 becomes 2.
      entries[i].count = static_cast<uint16_t>((entries[i].count + 1) >> 1);
      total += entries[i].count;
    }
    for (QUVRAProbEntry& s : secondary) s.count = static_cast<uint16_t>(s.count >> 1);
  }
  return index;
}

uint32_t QUVRAProbModel::FindSymbol(int32_t symbol) const {
  for (uint32_t i = 0; i < entryCount; i++) {
    if (entries[i].symbol == symbol) return i;
  }
  return entryCount;
}
