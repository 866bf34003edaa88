#pragma once
// Sprite patterns: which picture an object is cut from, the cells of that
// picture with their hot spots, and the channels (animations) that step
// through the cells. "Sprite\DefineSprite.txt" names one pattern file per
// sprite id; all are read once at start-up.
#include <cstdint>

#include "engine/core/heap_allocator.h"
#include "engine/core/yam_object.h"
#include "game/frame/draw_list.h"

inline constexpr const char* kSpriteListPath = "Sprite\\DefineSprite.txt";

struct CSpriteHotSpot {
  int32_t x = 0;
  int32_t y = 0;
};

struct CSpriteChannel {
  YamVector<int32_t> cells;
  int32_t duration = 0;  // frames each cell is shown
};

struct CSpritePattern {
  int32_t planeId = 0;  // image id the cells are cut from
  int32_t rectCount = 0;
  YamVector<CDrawRect> rects;  // right exclusive, bottom inclusive
  YamVector<CSpriteHotSpot> hotSpots;
  YamVector<int16_t> enlarge;  // 1/255 units; 255 = natural size
  YamVector<int16_t> trans;    // added to the drawing's transparency
  int32_t channelCount = 0;
  YamVector<CSpriteChannel> channels;
};

// The cell bounds relative to the object's position.
struct CSpriteBounds {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

class CSpriteTable {
 public:
  YAM_HEAP_OPERATORS

  CSpriteTable() = default;
  CSpriteTable(const CSpriteTable&) = delete;
  CSpriteTable& operator=(const CSpriteTable&) = delete;

  // Reads the list file (#setspritemax, #setsprite) and every pattern file
  // it names; records held before are dropped first.
  void Define(const char* path);

  // Posts the current cell of the channel to the draw list, the three
  // factors scaled by the cell's enlargement and its transparency added
  // (modulo 256). Returns the counter, 0 when it had run past the end of
  // the channel. Patterns without a usable cell post nothing.
  uint32_t Draw(int32_t spriteId, CDrawList* drawList, int32_t channel, uint32_t counter,
                int32_t x, int32_t y, uint32_t key, int32_t transparency, uint32_t colour,
                uint8_t firstStored, double flipVertical, double flipHorizontal, double angle,
                double zoomX, double zoomY, double thirdFactor, const int32_t* points = nullptr,
                int32_t pointCount = 0, uint32_t polygonColour = 0) const;

  // (-hotX, -hotY, width - hotX, height - 1 - hotY) of the current cell;
  // all 0 for a negative id or a pattern without a usable cell.
  CSpriteBounds GetBounds(int32_t spriteId, int32_t channel, uint32_t counter) const;

  int32_t GetCount() const { return static_cast<int32_t>(patterns_.size()); }
  const CSpritePattern* GetPattern(int32_t spriteId) const;

  // The cell of (channel, counter); the counter wraps to 0 past the end of
  // the channel. False when the pattern has no such cell.
  static bool CurrentCell(const CSpritePattern& pattern, int32_t channel, uint32_t* counter,
                          int32_t* cell);

 private:
  static void ReadPattern(const char* path, CSpritePattern* pattern);

  YamVector<CSpritePattern> patterns_;
};
