/*
 * Loads sprite definitions from command files and draws the current cell of a sprite. Define reads
 * a list file that sizes the table with setspritemax and reads one pattern file per setsprite
 * through ReadPattern. A pattern holds cell rectangles with hot spots, a scale and transparency
 * for each cell, and channels that list cell numbers with a frame duration. CurrentCell turns a
 * channel and frame counter into a cell, wrapping the counter at the end of the cycle. Draw and
 * GetBounds both go through CurrentCell, and Draw returns the counter so the caller keeps the
 * wrapped value.
 */
#include "game/objects/sprite_table.h"

#include <algorithm>
#include <array>

#include "engine/core/command_file.h"
#include "engine/core/stream_wide_string.h"

namespace {

constexpr int kMostArguments = 256;
constexpr int16_t kNaturalSize = 255;

using Arguments = std::array<int32_t, kMostArguments>;

// Comma-separated integers, at most 256; missing ones read as 0.
Arguments ReadNumbers(EStreamWideString& text) {
  Arguments numbers{};
  for (int i = 0; i < kMostArguments && !text.IsAtEnd(); ++i) {
    const uint32_t before = text.GetPosition();
    numbers[static_cast<size_t>(i)] = text.GetInteger32(0);
    // The loop stops when a read neither moved the text nor was followed by a comma, so text that
    // is not a number ends the list instead of filling all 256 entries.
    if (text.SkipOneOf(u",") == 0 && text.GetPosition() == before) break;
  }
  return numbers;
}

int32_t NotNegative(int32_t value) { return value > 0 ? value : 0; }

}  // namespace

void CSpriteTable::ReadPattern(const char* path, CSpritePattern* pattern) {
  // Both cursors live for one file: each getrect continues at the cell where the last one stopped,
  // and each setchannel fills the next channel.
  int64_t cellCursor = 0;  // moves by up to 2^31 per statement
  int32_t channelCursor = 0;
  const CommandKeyword keywords[] = {
      {"setplaneid",
       [&](EStreamWideString& arguments, CommandFileContext&) {
         pattern->planeId = ReadNumbers(arguments)[0];
       }},
      {"setrectnum",
       [&](EStreamWideString& arguments, CommandFileContext& context) {
         const int32_t count = context.LimitCount(ReadNumbers(arguments)[0], kMaxSpriteCells);
         pattern->rectCount = count;
         // Every per-cell array is rebuilt to count entries, with scale 255 (1.0 in Draw) and
         // transparency 0, so cells read earlier are lost; cellCursor is not reset.
         pattern->rects.assign(static_cast<size_t>(count), CDrawRect{});
         pattern->hotSpots.assign(static_cast<size_t>(count), CSpriteHotSpot{});
         pattern->enlarge.assign(static_cast<size_t>(count), kNaturalSize);
         pattern->trans.assign(static_cast<size_t>(count), 0);
       }},
      {"setchnlnum",
       [&](EStreamWideString& arguments, CommandFileContext& context) {
         const int32_t count = context.LimitCount(ReadNumbers(arguments)[0], kMaxSpriteChannels);
         pattern->channelCount = count;
         pattern->channels.resize(static_cast<size_t>(count));
       }},
      {"getrect",
       [&](EStreamWideString& arguments, CommandFileContext&) {
         const Arguments n = ReadNumbers(arguments);
         const int32_t count = NotNegative(n[0]);
         // Only the cells up to the last one are written; the cursor still
         // moves past all of them, so a later, larger #setrectnum is filled
         // where the strip would have ended.
         const int64_t first = cellCursor;
         const int64_t last = std::min<int64_t>(first + count, pattern->rectCount);
         cellCursor += count;
         // Coordinates wrap around like the 32-bit sums they are.
         const uint32_t width = static_cast<uint32_t>(n[1]);
         const uint32_t height = static_cast<uint32_t>(n[2]);
         const uint32_t x = static_cast<uint32_t>(n[3]);
         const uint32_t y = static_cast<uint32_t>(n[4]);
         // Example: cursor 0, count 3, width 16, height 16, x 0, y 32 gives cells 0 to 2 with left
         // 0, 16, 32, right left+16, top 32 and bottom 47; the cursor moves to 3.
         for (int64_t cell = first; cell < last; ++cell) {
           const uint32_t left = x + static_cast<uint32_t>(cell - first) * width;
           pattern->rects[static_cast<size_t>(cell)] =
               CDrawRect{static_cast<int32_t>(left), static_cast<int32_t>(y),
                         static_cast<int32_t>(left + width), static_cast<int32_t>(y + height - 1)};
           pattern->hotSpots[static_cast<size_t>(cell)] = CSpriteHotSpot{n[5], n[6]};
         }
       }},
      {"setchannel",
       [&](EStreamWideString& arguments, CommandFileContext& context) {
         // setchnlnum does not reset channelCursor, so after a resize the channels continue from
         // where they were.
         if (channelCursor >= pattern->channelCount) {
           context.ReportSurplus();
           return;
         }
         const Arguments n = ReadNumbers(arguments);
         // Entries 0 and 1 are the count and the duration, so at most 254 cell numbers remain; a
         // count of 300 keeps 254.
         const int32_t cells = n[0] < 0 ? 0 : n[0] > kMostArguments - 2 ? kMostArguments - 2 : n[0];
         CSpriteChannel& channel = pattern->channels[static_cast<size_t>(channelCursor++)];
         channel.cells.assign(n.begin() + 2, n.begin() + 2 + cells);
         channel.duration = n[1];
       }},
      {"rectenlarge",
       [&](EStreamWideString& arguments, CommandFileContext& context) {
         const Arguments n = ReadNumbers(arguments);
         // The index is checked against the current rect count, so scale and transparency lines
         // must follow setrectnum.
         if (n[0] < 0 || n[0] >= pattern->rectCount) {
           context.ReportSurplus();
           return;
         }
         pattern->enlarge[static_cast<size_t>(n[0])] = static_cast<int16_t>(n[1]);
       }},
      {"recttrans",
       [&](EStreamWideString& arguments, CommandFileContext& context) {
         const Arguments n = ReadNumbers(arguments);
         if (n[0] < 0 || n[0] >= pattern->rectCount) {
           context.ReportSurplus();
           return;
         }
         pattern->trans[static_cast<size_t>(n[0])] = static_cast<int16_t>(n[1]);
       }},
  };
  CommandFileReader(keywords).ReadFile(path);
}

void CSpriteTable::Define(const char* path) {
  patterns_.clear();
  size_t next = 0;
  const CommandKeyword keywords[] = {
      {"setspritemax",
       [&](EStreamWideString& arguments, CommandFileContext& context) {
         // A new setspritemax discards every pattern read so far and starts setsprite over at
         // entry 0.
         patterns_.assign(
             static_cast<size_t>(context.LimitCount(arguments.GetInteger32(0), kMaxSpriteIds)),
             CSpritePattern{});
         next = 0;
       }},
      {"setsprite",
       [&](EStreamWideString& arguments, CommandFileContext& context) {
         if (next >= patterns_.size()) {
           context.ReportSurplus();
           return;
         }
         const EString patternPath(arguments.GetWord());
         ReadPattern(patternPath.GetText(), &patterns_[next++]);
       }},
  };
  CommandFileReader(keywords).ReadFile(path);
}

const CSpritePattern* CSpriteTable::GetPattern(int32_t spriteId) const {
  if (spriteId < 0 || spriteId >= GetCount()) return nullptr;
  return &patterns_[static_cast<size_t>(spriteId)];
}

bool CSpriteTable::CurrentCell(const CSpritePattern& pattern, int32_t channel, uint32_t* counter,
                               int32_t* cell) {
  if (pattern.channelCount <= 0) return false;
  const CSpriteChannel& c =
      pattern.channels[static_cast<uint32_t>(channel) % static_cast<uint32_t>(pattern.channelCount)];
  const auto cells = static_cast<uint64_t>(c.cells.size());
  if (cells == 0 || c.duration <= 0) return false;
  const auto duration = static_cast<uint64_t>(c.duration);
  // With 4 cells of duration 5, counter 12 picks list entry 2, and counter 20 wraps to 0 and picks
  // entry 0. The wrap happens before the cell check, so the counter may be reset even when false
  // is returned.
  if (*counter >= cells * duration) *counter = 0;
  const int32_t index = c.cells[static_cast<size_t>(*counter / duration)];
  if (index < 0 || index >= pattern.rectCount) return false;
  *cell = index;
  return true;
}

uint32_t CSpriteTable::Draw(int32_t spriteId, CDrawList* drawList, int32_t channel,
                            uint32_t counter, int32_t x, int32_t y, uint32_t key,
                            int32_t transparency, uint32_t colour, uint8_t firstStored,
                            double flipVertical, double flipHorizontal, double angle,
                            double zoomX, double zoomY, double thirdFactor,
                            const int32_t* points, int32_t pointCount,
                            uint32_t polygonColour) const {
  const CSpritePattern* pattern = GetPattern(spriteId);
  int32_t cell = 0;
  if (pattern == nullptr || !CurrentCell(*pattern, channel, &counter, &cell)) return counter;

  const auto index = static_cast<size_t>(cell);
  // A scale of 255 leaves the zoom as given and 510 doubles it. The scaled flag is set whenever
  // any factor ends up other than 1.0.
  const double scale = pattern->enlarge[index] * (1.0 / 255);
  zoomX *= scale;
  zoomY *= scale;
  thirdFactor *= scale;
  const uint8_t scaled = zoomX != 1.0 || zoomY != 1.0 || thirdFactor != 1.0 ? 1 : 0;
  // Never 256 or more: a drawn cell never vanishes.
  const int32_t t = (transparency + pattern->trans[index]) & 0xFF;
  // Without a draw list nothing is queued, but the wrapped counter is still returned.
  if (drawList != nullptr) {
    const CSpriteHotSpot& hot = pattern->hotSpots[index];
    drawList->AddRequest(pattern->planeId, key, x, y, hot.x, hot.y, &pattern->rects[index], t,
                         colour, firstStored, flipVertical, flipHorizontal, angle, scaled, zoomX,
                         zoomY, thirdFactor, points, pointCount, polygonColour);
  }
  return counter;
}

CSpriteBounds CSpriteTable::GetBounds(int32_t spriteId, int32_t channel, uint32_t counter) const {
  const CSpritePattern* pattern = GetPattern(spriteId);
  int32_t cell = 0;
  if (pattern == nullptr || !CurrentCell(*pattern, channel, &counter, &cell)) return {};
  const CDrawRect& r = pattern->rects[static_cast<size_t>(cell)];
  const CSpriteHotSpot& hot = pattern->hotSpots[static_cast<size_t>(cell)];
  // A pattern file may give any coordinates: the differences wrap around.
  auto minus = [](int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
  };
  // The box is relative to the hot spot. A rect from 0 to 16 across and 32 to 47 down, with hot
  // spot (8, 15), gives -8, -15, 8, 0. Without a current cell, an empty bounds value comes back.
  return CSpriteBounds{minus(0, hot.x), minus(0, hot.y), minus(minus(r.right, r.left), hot.x),
                       minus(minus(r.bottom, r.top), hot.y)};
}
