#pragma once
// The game's one random generator: the Mersenne Twister MT19937 in the form
// published in 1998. Seeding fills the state with successive values of the
// multiplicative generator x -> 69069 x starting at the seed, and a
// generator first used unseeded seeds itself with 4357. That seeding asks
// for a nonzero seed: seed 0 gives an all-zero state, from which every
// output is 0. Every stage reseeds with 0, so a stage replays the same from
// the same inputs.
#include <cstdint>

class StateHash;

class CRandomGenerator {
 public:
  static constexpr int kStateSize = 624;
  static constexpr uint32_t kUnseededSeed = 4357;

  void Seed(uint32_t seed);
  // The next tempered 32-bit output.
  uint32_t Next();
  // The whole state and the read position into a digest.
  void HashState(StateHash& hash) const;

 private:
  // Regenerates all 624 state words.
  void Twist();

  uint32_t state_[kStateSize] = {};
  int index_ = kStateSize + 1;  // past the end and one more: never seeded
};

// The generator stages and motion programs draw from.
CRandomGenerator& GameRandom();
