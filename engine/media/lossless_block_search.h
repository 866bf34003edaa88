#pragma once
// The encoder's side of a lossless block: the symbols that code a block's
// pixel planes under an operation code, the context update that follows
// (mirroring the decoder's left and top buffers), and the search for the
// operation code whose symbols cost the fewest bits.
#include <cstdint>
#include <functional>
#include <vector>

// Bits that the symbols of a block cost under an operation code.
using BlockCostFunction = std::function<uint64_t(const int8_t* symbols, uint32_t op)>;

// Which operation codes a block may use.
struct BlockSearchSpace {
  bool interChannel = true;   // the inter-channel operations (three or more channels)
  bool differences = true;    // all four difference combinations, else both always
  bool arrangements = true;   // all four arrangements, else arrangement 0
  uint32_t fixedOperation = 0xC0;  // the only code when nothing may be chosen
};

class LosslessBlockCoder {
 public:
  LosslessBlockCoder(uint32_t side, uint32_t channels);

  uint32_t GetSamples() const { return samples_; }
  // The symbols of planes under op; left (channels × side) and top
  // (channels × side) are the contexts before the block and stay unchanged.
  void MakeSymbols(const uint8_t* planes, uint32_t op, const uint8_t* left, const uint8_t* top,
                   int8_t* symbols);
  // Moves the contexts past the block as the decoder does for op.
  void Commit(const uint8_t* planes, uint32_t op, uint8_t* left, uint8_t* top);
  // Up to count operation codes, cheapest first by cost.
  std::vector<uint32_t> Rank(const uint8_t* planes, const uint8_t* left, const uint8_t* top,
                             const BlockSearchSpace& space, const BlockCostFunction& cost,
                             uint32_t count);
  // The quick choice: of both differences, left only and upper only, each
  // without and (three or more channels, when the space allows) with the
  // blue and red taken as differences to green, the one whose residuals look
  // smallest, in arrangement 0.
  uint32_t QuickChoice(const uint8_t* planes, const uint8_t* left, const uint8_t* top,
                       const BlockSearchSpace& space);

 private:
  // The planes with the differences of op undone against the contexts.
  void Differences(const uint8_t* planes, uint32_t op, const uint8_t* left, const uint8_t* top,
                   uint8_t* work);

  uint32_t side_;
  uint32_t area_;
  uint32_t channels_;
  uint32_t samples_;
  std::vector<uint32_t> arrangement_[4];
  std::vector<uint8_t> work_;
  std::vector<uint8_t> variant_;
  std::vector<uint8_t> left_;
  std::vector<uint8_t> top_;
  std::vector<int8_t> trial_;
};
