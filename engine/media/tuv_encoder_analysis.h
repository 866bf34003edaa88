#pragma once
// The sub-block plan of one record of the transform codec and the values
// each sub-block has to carry so that the decoder's synthesis gives the
// signal back.
//
// Every record is coded on its own: its first block starts with an opening
// sub-block and the record ends with a closing one, so no output block
// reaches into the record before it. A block of S frames coded at degree d
// holds 2^d sub-blocks of S / 2^d; when the degree changes between blocks
// a closing sub-block of the old size and an opening one of the new size
// stand between them.
#include <cstdint>
#include <vector>

enum class TUVSubBlockKind { kOpening, kOrdinary, kClosing };

struct TUVSubBlock {
  TUVSubBlockKind kind = TUVSubBlockKind::kOrdinary;
  uint32_t size = 0;   // n
  uint32_t block = 0;  // the block whose side information carries it (B for the last closing)
  // The values before the decoder's coefficient rotation undoes them:
  // n entries; opening and closing sub-blocks use only the odd entries.
  std::vector<double> values;
};

// The block degrees of one record, chosen from the signal: a block keeps
// degree 0 unless its energy jumps within it (an attack), then the shorter
// sub-blocks keep the noise of the quantised attack from spreading ahead
// of it.
std::vector<uint32_t> ChooseBlockDegrees(const std::vector<const double*>& channels,
                                         uint32_t blocks, uint32_t subbandSize);

// The sub-blocks of a record in the decoder's order for one channel.
std::vector<TUVSubBlock> PlanSubBlocks(const std::vector<uint32_t>& degrees,
                                       uint32_t subbandSize);

// Fills the values of every sub-block of plan from the channel's signal
// (blocks × subband size frames, padded by the caller).
void AnalyseSubBlocks(const double* signal, std::vector<TUVSubBlock>* plan);
