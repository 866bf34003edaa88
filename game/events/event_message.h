#pragma once
// The message an event shows and its typing clock: the text, the frames
// per character, the frames since the message began and whether it is
// complete (shown whole and 10 frames old).
#include <cstdint>

#include "engine/core/strings.h"

class CEventMessage {
 public:
  // Frames a shown message waits before it counts as complete.
  static constexpr int32_t kSettleFrames = 10;

  void Start(const EWideString& text) {
    text_ = text;
    clock_ = 0;
    complete_ = 0;
  }
  // Back to the state a freshly loaded script starts in.
  void Reset() {
    complete_ = 0;
    speed_ = 2;
    clock_ = 0;
  }
  void Tick() { clock_ = static_cast<int32_t>(static_cast<uint32_t>(clock_) + 1u); }
  void Complete() { complete_ = 1; }

  // Before drawing: a complete message stands at its full length.
  void SettleClock() {
    if (complete_ != 0) clock_ = FullClock();
  }
  // After drawing: complete once every character had its time and the
  // message waited its settle frames.
  void UpdateCompletion() { complete_ = clock_ >= FullClock() ? 1 : 0; }

  // Glyph sprites shown by now (spaces and line breaks have none).
  int32_t VisibleGlyphs() const {
    if (speed_ == 0) return static_cast<int32_t>(text_.GetLength());
    // In 64 bits: a clock that wrapped, over a speed of -1, stays defined.
    const int64_t shown = static_cast<int64_t>(clock_) / speed_;
    return shown > INT32_MAX ? INT32_MAX : static_cast<int32_t>(shown);
  }

  const EWideString& GetText() const { return text_; }
  uint8_t IsComplete() const { return complete_; }
  int32_t GetSpeed() const { return speed_; }
  void SetSpeed(int32_t speed) { speed_ = speed; }
  int32_t GetClock() const { return clock_; }

 private:
  // length · speed + 10, wrapping as the 32-bit counters do.
  int32_t FullClock() const {
    return static_cast<int32_t>(text_.GetLength() * static_cast<uint32_t>(speed_) +
                                static_cast<uint32_t>(kSettleFrames));
  }

  EWideString text_;
  uint8_t complete_ = 0;
  int32_t speed_ = 10;  // the script's loading sets 2
  int32_t clock_ = 0;
};
