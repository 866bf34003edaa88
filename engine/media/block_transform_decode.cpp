// The block-transform codecs of the image decoder (transformations 1 and
// 5): frame header, quantisation tables, scales, tables and coefficients
// for the whole picture, then the reconstruction one row of macroblocks at
// a time, and the smoothing filter over the finished picture.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/heap.h"
#include "engine/media/block_transform_filter.h"
#include "engine/media/block_transform_symbols.h"
#include "engine/media/block_transform_work.h"
#include "engine/media/colour_convert.h"
#include "engine/media/dct_transform.h"
#include "engine/media/lapped_transform.h"
#include "engine/media/quvra_decoder.h"

namespace {

constexpr int32_t kMaxSide = 0x8000;  // larger pictures would overflow the work sizes

int16_t DequantiseValue(int8_t coefficient, uint16_t multiplier) {
  // The product is in eighths and the shift floors: coefficient −3 with multiplier 100 gives −300
  // >> 3 = −38.
  const int32_t v = (static_cast<int32_t>(coefficient) * multiplier) >> 3;
  return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

// A block's samples as bytes into a plane: luminance and alpha clamped to
// 0..255, colour differences to -128..127 (signed bytes).
void StoreBlock(const int16_t block[64], uint8_t* target, uint32_t stride, bool difference) {
#if defined(__SSE2__)
  // Two rows (sixteen int16 values) per step, packed with saturation into sixteen bytes: the low
  // eight go to row y and the high eight to row y + 1. The aligned loads need block on a 16-byte
  // boundary, which holds for blocks + 64 × b in an alignas(16) array.
  for (int y = 0; y < 8; y += 2) {
    const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(block + 8 * y));
    const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(block + 8 * y + 8));
    const __m128i bytes = difference ? _mm_packs_epi16(a, b) : _mm_packus_epi16(a, b);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(target + y * stride), bytes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(target + (y + 1) * stride), _mm_srli_si128(bytes, 8));
  }
#else
  for (uint32_t y = 0; y < 8; y++) {
    for (uint32_t x = 0; x < 8; x++) {
      const int16_t v = block[8 * y + x];
      target[y * stride + x] = difference ? static_cast<uint8_t>(std::clamp<int16_t>(v, -128, 127))
                                          : static_cast<uint8_t>(std::clamp<int16_t>(v, 0, 255));
    }
  }
#endif
}

// The inverse cosine transform of a block whose only non-zero value is
// the DC: the same sums with every other term 0.
void InverseDcOnly(int16_t block[64]) {
  auto saturate = [](int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
  // With only the DC set, each pass gives every output the same value, so one sample computed
  // through both passes fills the block.
  const int16_t t = saturate((block[0] * 16385) >> kDctFirstShift);
  const int16_t value = saturate((t * 16385) >> kDctSecondShift);
  for (int i = 0; i < 64; i++) block[i] = value;
}

// Where coefficient byte p of a macroblock (64 × B, coefficient-major)
// goes: block × 64 + natural position, and its multiplier table × 64 + k.
struct CoefficientPlaces {
  // Both fit their types: at most 16 blocks give targets below 1024, and tables 0 and 1 give
  // multiplier indices below 128.
  uint16_t target[16 * 64];
  uint8_t multiplier[16 * 64];
};

void BuildCoefficientPlaces(const MacroblockLayout& layout, CoefficientPlaces* places) {
  const uint32_t B = layout.blocks;
  for (uint32_t p = 0; p < 64 * B; p++) {
    // Byte p holds zigzag position k = p / B of block b = p % B: with B 6, p 13 is k 2 of block 1,
    // placed at 64 + kZigzag[2].
    const uint32_t k = p / B, b = p % B;
    places->target[p] = static_cast<uint16_t>(64 * b + kZigzag[k]);
    places->multiplier[p] = static_cast<uint8_t>(64 * layout.place[b].table + k);
  }
}

// Dequantises the non-zero coefficient bytes of one macroblock into the
// zeroed blocks; notes the blocks that have more than a DC value.
void DequantiseMacroblock(const int8_t* coefficients, uint32_t count,
                          const CoefficientPlaces& places, const uint16_t multipliers[128],
                          int16_t* blocks, bool* ac) {
  auto one = [&](uint32_t p) {
    const uint32_t target = places.target[p];
    blocks[target] = DequantiseValue(coefficients[p], multipliers[places.multiplier[p]]);
    // Natural position 0 is the DC; any other position marks the block as needing the full inverse
    // transform.
    ac[target >> 6] |= (target & 63) != 0;
  };
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (uint32_t base = 0; base < count; base += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + base));
    // Set mask bits are the non-zero bytes; count is always 64 × B, a multiple of 16, so the loads
    // never run past the macroblock. ctz visits the lowest bit first and nonZero & (nonZero − 1)
    // clears it.
    uint32_t nonZero = ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero))) & 0xFFFF;
    while (nonZero != 0) {
      one(base + static_cast<uint32_t>(__builtin_ctz(nonZero)));
      nonZero &= nonZero - 1;
    }
  }
#else
  for (uint32_t p = 0; p < count; p++) {
    if (coefficients[p] != 0) one(p);
  }
#endif
}

// The macroblock counts of the frame, put back when the frame is done:
// the header can ask for transformation 1 whatever the info says.
class FrameGeometry {
 public:
  // Installs the frame's counts in the decoder's members and restores the saved ones in the
  // destructor, so every return path of DecodeBlockTransform puts them back; copying is deleted so
  // the restore happens once.
  FrameGeometry(uint32_t& across, uint32_t& down, uint32_t frameAcross, uint32_t frameDown)
      : across_(across), down_(down), savedAcross_(across), savedDown_(down) {
    across = frameAcross;
    down = frameDown;
  }
  ~FrameGeometry() {
    across_ = savedAcross_;
    down_ = savedDown_;
  }
  FrameGeometry(const FrameGeometry&) = delete;
  FrameGeometry& operator=(const FrameGeometry&) = delete;

 private:
  uint32_t& across_;
  uint32_t& down_;
  uint32_t savedAcross_;
  uint32_t savedDown_;
};

}  // namespace

// The null check makes a second call do nothing; the work object was built with placement new, so
// it is destroyed by hand before its memory is freed.
void QUVRADecoder::DeleteBlockTransform() {
  if (blockWork_ == nullptr) return;
  BlockTransformWork* w = blockWork_;
  for (void* buffer : {static_cast<void*>(w->scales), static_cast<void*>(w->filterTable),
                       static_cast<void*>(w->differenceTable), static_cast<void*>(w->coefficients),
                       static_cast<void*>(w->rowBuffer), static_cast<void*>(w->horizontalStates),
                       static_cast<void*>(w->verticalStates)}) {
    yamHeapFree(nullptr, buffer, 0);
  }
  w->~BlockTransformWork();
  yamHeapFree(nullptr, w, 0);
  blockWork_ = nullptr;
}

int QUVRADecoder::InitializeBlockTransform() {
  const QVIImageInfo& info = info_;
  // A return of 1 is failure throughout initialisation.
  if (info.architecture != kQVIArchGamma && info.architecture != kQVIArchHuffman &&
      info.architecture != kQVIArchArithmetic) {
    return 1;
  }
  const uint32_t kind = info.formatType & kPXLFormatKindMask;
  uint32_t channels;
  // Colour above 8 bits per pixel has luminance, two colour differences and, with alpha, a fourth
  // channel; 8-bit colour and grey have one channel.
  if (kind == kPXLFormatColor && info.bitsPerPixel > 8) {
    channels = (info.formatType & kPXLFormatWithAlpha) != 0 ? 4 : 3;
  } else if (kind == kPXLFormatColor || kind == kPXLFormatGrey) {
    channels = 1;
  } else {
    return 1;
  }
  if (info.blockingDegree != kBlockTransformDegree) return 1;
  MacroblockLayout layout;
  if (!BuildMacroblockLayout(channels, info.chromaSampling, &layout)) return 1;
  // The height's sign gives the row order; taking it in int64 keeps the absolute value of
  // INT32_MIN from overflowing.
  const int64_t height = std::abs(int64_t{info.height});
  if (info.width <= 0 || height == 0 || info.width > kMaxSide || height > kMaxSide) return 1;

  void* memory = Allocate(sizeof(BlockTransformWork));
  if (memory == nullptr) return 1;
  blockWork_ = new (memory) BlockTransformWork();
  BlockTransformWork& w = *blockWork_;
  w.layout = layout;
  // Macroblocks are 16 pixels a side, rounded up: a width of 33 gives 3.
  w.pictureAcross = (static_cast<uint32_t>(info.width) + 15) >> 4;
  w.pictureDown = (static_cast<uint32_t>(height) + 15) >> 4;
  // The lapped transform codes one more row and column of macroblocks than the picture covers.
  const uint32_t extra = info.transformation == kBlockTransformLapped ? 1 : 0;
  w.codedAcross = w.pictureAcross + extra;
  w.codedDown = w.pictureDown + extra;
  const uint64_t coded = uint64_t{w.codedAcross} * w.codedDown;
  const uint64_t picture = uint64_t{w.pictureAcross} * w.pictureDown;
  // At the largest side, 2049 × 2049 coded macroblocks × 64 × 16 blocks come to about 4.3 × 10⁹
  // bytes, past UINT32_MAX, so the check matters before the 32-bit allocations.
  const uint64_t coefficientBytes = coded * 64 * layout.blocks;
  if (coefficientBytes > UINT32_MAX) {
    Delete();
    return 1;
  }
  for (uint32_t c = 0; c < channels; c++) {
    // Each channel's states start where the previous channels' end: horizontal states hold one
    // block row per block of the macroblock's side, vertical ones a block column for every coded
    // block column.
    w.horizontalOffset[c] = w.horizontalBlocks;
    w.verticalOffset[c] = w.verticalBlocks;
    w.horizontalBlocks += layout.blocksPerSide[c];
    w.verticalBlocks += layout.blocksPerSide[c] * w.codedAcross;
  }
  // One row of macroblocks: 16 bytes per coded macroblock, the lapped extra column included.
  w.rowStride = w.codedAcross * 16;
  // Two scales per coded macroblock (one per quantisation table), one filter entry and four
  // difference entries per picture macroblock, and four planes of 16 lines for the row buffer.
  w.scales = static_cast<int8_t*>(Allocate(static_cast<uint32_t>(2 * coded)));
  w.filterTable = static_cast<uint8_t*>(Allocate(static_cast<uint32_t>(picture)));
  w.differenceTable = static_cast<int8_t*>(Allocate(static_cast<uint32_t>(4 * picture)));
  w.coefficients = static_cast<int8_t*>(Allocate(static_cast<uint32_t>(coefficientBytes)));
  w.rowBuffer = static_cast<uint8_t*>(Allocate(4 * 16 * w.rowStride));
  // 64 int16 samples (two bytes each) per block.
  w.horizontalStates = static_cast<int16_t*>(Allocate(w.horizontalBlocks * 64 * 2));
  w.verticalStates = static_cast<int16_t*>(Allocate(w.verticalBlocks * 64 * 2));
  if (!w.scales || !w.filterTable || !w.differenceTable || !w.coefficients || !w.rowBuffer ||
      !w.horizontalStates || !w.verticalStates) {
    Delete();
    return 1;
  }
  blockSide_ = 8;
  blockArea_ = 64;
  blockSamples_ = 64 * layout.blocks;
  blocksAcross_ = w.codedAcross;
  blocksDown_ = w.codedDown;
  channels_ = channels;
  return 0;
}

int QUVRADecoder::DecodeBlockTransform(uint8_t* pixels, int32_t stride, const PXLImageInfo& image,
                                       QUVRADecodeContext* context, uint32_t flags) {
  BlockTransformWork& w = *blockWork_;
  const MacroblockLayout& layout = w.layout;
  // Every bit of the frame goes through the reader, from the flush on.
  BlockTransformSymbolReader reader(context);
  // H0 must be the frame marker, H1 holds the frame flags, and H2 = 1 makes a lapped picture
  // decode this frame with the cosine transform.
  const uint32_t h0 = reader.GetNBits(8);
  const uint32_t h1 = reader.GetNBits(8);
  const uint32_t h2 = reader.GetNBits(8);
  reader.GetNBits(8);  // H3 is not used
  const bool lapped = h2 != 1 && info_.transformation == kBlockTransformLapped;
  const uint32_t extra = lapped ? 1 : 0;
  const uint32_t across = w.pictureAcross + extra;
  const uint32_t down = w.pictureDown + extra;
  // Built before the first return, so the counts are restored on every exit.
  FrameGeometry geometry(blocksAcross_, blocksDown_, across, down);

  const QUVRABlockOutputFunc writer =
      GetBlockOutputFunc(image.formatType, image.bitsPerPixel, flags);
  if (writer == nullptr) return 1;
  // The bit after the header must be zero.
  if (reader.GetABit() != 0) return 1;
  if (h0 != kFrameMarker) return 1;

  QUVRADecodeContext::InitHuffmanTree(&w.tableTree);
  if (context->InitHuffmanContext(0) != 0) return 1;
  // Every entry of both quantisation tables is a Huffman code read through tableTree, set up just
  // above.
  for (auto& table : w.tables) {
    for (uint8_t& entry : table) entry = static_cast<uint8_t>(reader.GetHuffmanCode(&w.tableTree));
  }
  const uint32_t macroblocks = across * down;
  const uint32_t pictureMacroblocks = w.pictureAcross * w.pictureDown;
  reader.InitGammaContext();
  // Each gamma stream starts a fresh context and must deliver its full count. Scales cover every
  // coded macroblock, lapped extras included; the filter and difference tables cover picture
  // macroblocks only.
  if (reader.DecodeGammaSymbols(w.scales, 2 * macroblocks) < 2 * macroblocks) return 1;
  if (h1 & kFrameHasTables) {
    reader.InitGammaContext();
    auto* filter = reinterpret_cast<int8_t*>(w.filterTable);
    if (reader.DecodeGammaSymbols(filter, pictureMacroblocks) < pictureMacroblocks) return 1;
    reader.InitGammaContext();
    if (reader.DecodeGammaSymbols(w.differenceTable, 4 * pictureMacroblocks) <
        4 * pictureMacroblocks) {
      return 1;
    }
  }
  const uint32_t B = layout.blocks;
  // Fits 32 bits: initialisation checked the same product for the largest geometry.
  const uint32_t coefficientCount = 64 * B * macroblocks;
  // The reader first writes the zeros that the last gamma run still owes.
  if (reader.DecodeCoefficients(w.coefficients, coefficientCount) < coefficientCount) return 1;

  const uint32_t width = static_cast<uint32_t>(info_.width);
  const uint32_t height = static_cast<uint32_t>(std::abs(info_.height));
  const uint32_t bytesPerPixel = static_cast<uint32_t>(image.bitsPerPixel) / 8;
  const int firstShift = lapped ? kLappedFirstShift : kDctFirstShift;
  const int secondShift = lapped ? kLappedSecondShift : kDctSecondShift;
  // Vertical states carry down the whole frame and are cleared once; horizontal ones carry along a
  // macroblock row and are cleared at each row start.
  if (lapped) std::memset(w.verticalStates, 0, w.verticalBlocks * 64 * sizeof(int16_t));
  // Pictures without some channel read neutral values for it: no colour
  // difference, opaque.
  const uint32_t planeSize = 16 * w.rowStride;
  uint8_t* planes[4];
  for (uint32_t c = 0; c < 4; c++) planes[c] = w.rowBuffer + c * planeSize;
  // Planes 0–2 start at zero and plane 3 at 0xFF when there is no alpha, so channels the picture
  // lacks read as no colour difference and opaque; blocks of those channels never overwrite them.
  std::memset(w.rowBuffer, 0, 3 * planeSize);
  std::memset(planes[3], layout.channels < 4 ? 0xFF : 0, planeSize);

  const InverseCosineTransformFunc inverseCosine = SelectInverseCosineTransform();
  const LappedInverseStagesFunc lappedStages = SelectLappedInverseStages();
  CoefficientPlaces places;
  BuildCoefficientPlaces(layout, &places);
  alignas(16) int16_t blocks[16 * 64];
  uint16_t multipliers[128];  // table 0, then table 1
  // No int8 scale equals INT32_MIN, so the first macroblock computes both multiplier tables.
  int32_t multiplierScale[2] = {INT32_MIN, INT32_MIN};
  for (uint32_t i = 0; i < down; i++) {
    if (lapped) std::memset(w.horizontalStates, 0, w.horizontalBlocks * 64 * sizeof(int16_t));
    for (uint32_t j = 0; j < across; j++) {
      const uint32_t n = i * across + j;
      for (uint32_t t = 0; t < 2; t++) {
        // Neighbouring macroblocks mostly share their scales.
        if (w.scales[2 * n + t] == multiplierScale[t]) continue;
        multiplierScale[t] = w.scales[2 * n + t];
        ComputeMultipliers(w.tables[t], w.scales[2 * n + t], multipliers + 64 * t);
      }
      int8_t* coefficients = w.coefficients + static_cast<size_t>(n) * 64 * B;
      if (!lapped) {
        for (uint32_t b = 0; b < B; b++) {
          const BlockPlace& place = layout.place[b];
          if (!place.predicted) continue;
          // In cosine frames bytes 0..B−1 are the DCs (k 0, coefficient-major); a predicted block
          // adds the DC of the block 2 × row + column places before it, modulo 256: block 3 at row
          // 1, column 1 adds block 0's.
          const uint32_t lead = b - (2u * place.row + place.column);
          coefficients[b] = static_cast<int8_t>(static_cast<uint8_t>(coefficients[b]) +
                                                static_cast<uint8_t>(coefficients[lead]));
        }
      }
      // In lapped frames the first coded row and column only feed the states and store nothing;
      // there placeColumn wraps at j 0 but is not used.
      const bool store = !lapped || (i > 0 && j > 0);
      const uint32_t placeColumn = j - extra;
      // Dequantisation writes only the non-zero coefficients, so the blocks must start at zero.
      std::memset(blocks, 0, 64 * B * sizeof(blocks[0]));
      bool ac[16] = {};
      DequantiseMacroblock(coefficients, 64 * B, places, multipliers, blocks, ac);
      for (uint32_t b = 0; b < B; b++) {
        const BlockPlace& place = layout.place[b];
        int16_t* block = blocks + 64 * b;
        const bool onlyDc = !ac[b];
        // Lapped blocks always take the full inverse, since the stages mix in neighbouring blocks
        // and the DC-only shortcut would not hold.
        if (lapped) {
          const uint32_t side = layout.blocksPerSide[place.channel];
          int16_t* horizontal =
              w.horizontalStates + 64 * (w.horizontalOffset[place.channel] + place.row);
          int16_t* vertical = w.verticalStates +
                              64 * (w.verticalOffset[place.channel] + j * side + place.column);
          // The horizontal state is indexed by block row within the macroblock and passes along
          // the macroblock row; the vertical state is indexed by block column across the picture
          // and passes down the frame.
          lappedStages(block, horizontal, vertical);
          inverseCosine(block, firstShift, secondShift);
        } else if (onlyDc) {
          InverseDcOnly(block);
        } else {
          inverseCosine(block, firstShift, secondShift);
        }
        if (!store) continue;
        const bool difference = place.channel == 1 || place.channel == 2;
        uint8_t* target = planes[place.channel] + placeColumn * 16;
        // At half resolution one 8 × 8 block per colour difference covers the 16 × 16 macroblock
        // and is enlarged straight into the plane.
        if (difference && layout.halfChroma) {
          EnlargeColourDifferenceBlock(block, target, w.rowStride);
          continue;
        }
        StoreBlock(block, target + place.row * 8 * w.rowStride + place.column * 8, w.rowStride,
                   difference);
      }
      // Progress counts coded macroblocks; a non-zero answer from OnDecodedBlock stops decoding
      // and is returned as is.
      const QUVRAProgress progress{n + 1, macroblocks};
      if (int stop = OnDecodedBlock(static_cast<int32_t>(i), static_cast<int32_t>(j), progress)) {
        return stop;
      }
    }
    // In lapped frames coded row i yields picture row i − 1, so row 0 writes nothing.
    if (lapped && i == 0) continue;
    const uint32_t pictureRow = i - extra;
    // The last row may be short: a height of 40 gives picture row 2 with 40 − 32 = 8 lines.
    const uint32_t lines = std::min<uint32_t>(16, height - 16 * pictureRow);
    // The stride is signed and widened before the multiply, so bottom-up targets with negative
    // strides work.
    writer({{planes[0], planes[1], planes[2], planes[3]}, w.rowStride,
            pixels + static_cast<intptr_t>(stride) * 16 * pictureRow, stride, bytesPerPixel, width,
            lines});
  }

  // Smoothing runs only when the frame asks for it, reference smoothing is off, the flags leave it
  // on, and the output has 32 bits per pixel; the row buffer goes along with the filter table.
  const bool referenceSmoothing =
      (h1 & kFrameReferenceSmooth) != 0 || (flags & kDecodeReferenceSmooth) != 0;
  const bool noSmoothing = (flags & (kDecodeCoarse | kDecodeNoSmoothing)) != 0;
  if ((h1 & kFrameSmoothing) != 0 && !referenceSmoothing && !noSmoothing &&
      image.bitsPerPixel == 32) {
    SmoothPicture({pixels, stride, width, height}, w.filterTable, w.pictureAcross, w.rowBuffer);
  }
  return 0;
}
