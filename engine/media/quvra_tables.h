#pragma once
// Lookup tables of the decoders, built once at program start (right after
// the engine library opens). Until they are built the decoders take their
// plain paths, which give the same results.
#include <cstdint>

// Builds the tables; later calls do nothing.
void InitializeQUVRADecoderTables();

// ceil(2^42 / d) for the model totals d = 1..0x2000: x × table[d] >> 42
// is x / d, rounded down, for every x below both 2^29 and d × 2^16 (the
// products of a 16-bit range and a count or base within the total).
inline constexpr uint32_t kReciprocalShift = 42;
inline constexpr uint32_t kReciprocalLimit = 0x2000;
// Null before the tables are built.
const uint64_t* GetReciprocalTable();
