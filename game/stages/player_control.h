#pragma once
// The pure rules of the player control that the stage's input handling
// applies each frame.
#include <cstdint>

class CPlayerStatus;

inline constexpr int32_t kBins = 256;  // direction bins, 2 angle units each

// The direction a frame's input asks for: the bin with the most votes (the
// lowest bin on a tie) and its votes.
struct DirectionVote {
  int32_t target = 0;
  int32_t votes = 0;
};

// The heading's own bin gets 1 vote; unless locked, each held direction
// (bits 0 up, 1 down, 2 left, 3 right) gives 10 to its bin and 7 to each
// bin 32 away.
DirectionVote VoteDirection(int32_t headingBin, uint16_t held, bool locked);

// The next sub-weapon with a level above 0 from `from` in a direction (+1
// or -1), trying at most four; `from` when none is found.
int32_t FindSubWeapon(const CPlayerStatus& status, int32_t from, int32_t direction);
