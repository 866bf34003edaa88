#include "game/play/random_generator.h"

#include "engine/core/state_hash.h"

namespace {

constexpr int kShift = 397;  // the middle word that each new word mixes in
constexpr uint32_t kTwistMatrix = 0x9908B0DFu;
constexpr uint32_t kUpperBit = 0x80000000u;
constexpr uint32_t kLowerBits = 0x7FFFFFFFu;

// The new word from the top bit of one word, the low 31 bits of the next
// and the word kShift ahead.
uint32_t Mix(uint32_t upper, uint32_t lower, uint32_t ahead) {
  const uint32_t y = (upper & kUpperBit) | (lower & kLowerBits);
  return ahead ^ (y >> 1) ^ ((y & 1) != 0 ? kTwistMatrix : 0);
}

}  // namespace

void CRandomGenerator::Seed(uint32_t seed) {
  state_[0] = seed;
  for (int i = 1; i < kStateSize; ++i) state_[i] = 69069u * state_[i - 1];
  index_ = kStateSize;
}

void CRandomGenerator::Twist() {
  for (int k = 0; k < kStateSize; ++k) {
    const int next = (k + 1) % kStateSize;
    const int ahead = (k + kShift) % kStateSize;
    state_[k] = Mix(state_[k], state_[next], state_[ahead]);
  }
  index_ = 0;
}

uint32_t CRandomGenerator::Next() {
  if (index_ >= kStateSize) {
    if (index_ == kStateSize + 1) Seed(kUnseededSeed);
    Twist();
  }
  uint32_t y = state_[index_++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

CRandomGenerator& GameRandom() {
  static CRandomGenerator generator;
  return generator;
}

void CRandomGenerator::HashState(StateHash& hash) const {
  hash.AddAll(state_);
  hash.Add(index_);
}
