#pragma once
// The adaptive frequency model of the arithmetic coder, shared by decoder
// and encoder so that both keep the same counts after every symbol.
//
// 257 entries in decreasing order of count: the byte values 0..255 and the
// escape (symbol -1). A used entry is counted and moves towards the front;
// when the total reaches 0x2000 every count is halved.
#include <cstdint>

inline constexpr uint32_t kProbModelEntries = 257;
inline constexpr uint32_t kProbModelHalvingTotal = 0x2000;
inline constexpr int16_t kProbEscapeSymbol = -1;

struct QUVRAProbEntry {
  uint16_t count;
  int16_t symbol;
};

struct QUVRAProbModel {
  uint32_t total;
  uint32_t entryCount;
  QUVRAProbEntry entries[kProbModelEntries];
  QUVRAProbEntry secondary[128];  // kept empty; halved with the rest

  // Every count 1, entries in symbol order with the escape last.
  void Initialize();
  // Counts the entry at index and returns its new index.
  uint32_t IncreaseSymbol(uint32_t index);
  // The index of a symbol's entry, or entryCount when it has none.
  uint32_t FindSymbol(int32_t symbol) const;
};
