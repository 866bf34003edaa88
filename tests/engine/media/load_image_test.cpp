/*
 * Builds gamma-coded lossless picture files bit by bit and loads them through PXLImage::LoadImage,
 * then checks pixels, progress calls and failure texts. GammaStream packs bits most significant
 * first and writes gamma codes and run-length symbol blocks. GammaFrame uses it to lay out a frame
 * header, the reserved bit and one symbol block per picture block. ImageFileBytes then wraps that
 * frame and a QVIImageInfo into a complete file in memory. The LoadImageTest fixture keeps the
 * file bytes alive while the image loads, and RecordProgress logs each progress call and can stop
 * decoding by returning a nonzero value.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "container_bytes.h"
#include "engine/media/pxl_image.h"
#include "engine/media/qvi_file.h"
#include "engine/media/qvi_writer.h"

namespace {

using container_bytes::Bytes;

// A big-endian bit stream written the way the gamma decoder reads it.
class GammaStream {
 public:
  // A new zero byte is appended whenever the bit count is a multiple of 8. A 1 sets the bit at
  // position count mod 8, counted from the top, so the bits 1, 0, 1 give the byte 0xA0; unwritten
  // bits of the last byte stay 0.
  void Bit(uint32_t bit) {
    if (count_ % 8 == 0) bytes_.push_back(0);
    if (bit) bytes_.back() |= static_cast<uint8_t>(0x80 >> (count_ % 8));
    ++count_;
  }
  // Writes the low n bits of value, highest first: Bits(5, 4) gives 0, 1, 0, 1.
  void Bits(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) Bit(value >> i & 1);
  }
  // 1 is "0"; otherwise "1", then each bit below the leading one followed
  // by 1 when more follow and 0 after the last.
  void Gamma(uint32_t value) {
    if (value == 1) {
      Bit(0);
      return;
    }
    // n is the index of the leading one bit, so value must be at least 1; Symbols keeps this
    // because runs and magnitudes are never 0. For 5 (binary 101), n is 2 and the code is 1, then
    // 0 with 1 after it, then 1 with 0 after it: 10110.
    int n = 31 - __builtin_clz(value);
    Bit(1);
    for (int i = n - 1; i >= 0; --i) {
      Bit(value >> i & 1);
      Bit(i > 0 ? 1 : 0);
    }
  }
  // One block of gamma run-length symbols, started by its flag bit.
  void Symbols(const std::vector<int8_t>& symbols) {
    // symbols must not be empty. The flag bit is 0 when the first run is zeros and 1 when it is
    // values. Runs then alternate, each starting with its gamma-coded length, and each value in a
    // value run is a sign bit (1 for negative) followed by its gamma-coded magnitude. For {0, 0,
    // 3, -1} that is flag 0, gamma 2, gamma 2, then 0 and gamma 3, then 1 and gamma 1.
    bool zeros = symbols[0] == 0;
    Bit(zeros ? 0 : 1);
    size_t k = 0;
    while (k < symbols.size()) {
      size_t end = k;
      while (end < symbols.size() && (symbols[end] == 0) == zeros) ++end;
      Gamma(static_cast<uint32_t>(end - k));
      if (!zeros) {
        for (size_t i = k; i < end; ++i) {
          Bit(symbols[i] < 0 ? 1 : 0);
          Gamma(static_cast<uint32_t>(symbols[i] < 0 ? -symbols[i] : symbols[i]));
        }
      }
      // Each run is as long as possible, so the kind flips after every run and no zero-length run
      // is ever written.
      zeros = !zeros;
      k = end;
    }
  }
  void FrameHeader(uint8_t h0, uint8_t h1, uint8_t h2, uint8_t h3) {
    Bits(h0, 8);
    Bits(h1, 8);
    Bits(h2, 8);
    Bits(h3, 8);
  }
  const Bytes& GetBytes() const { return bytes_; }

 private:
  Bytes bytes_;
  // Bits written so far; Bit uses it to decide when to start a new byte.
  uint32_t count_ = 0;
};

// Fills only the fields set here for a version 1 lossless gamma picture; all other fields stay
// zero from value-initialisation.
QVIImageInfo GammaInfo(uint32_t formatType, int32_t width, int32_t height, int32_t bits,
                       int32_t degree) {
  QVIImageInfo info{};
  info.codecVersion = kQVICodecVersion1;
  info.transformation = kQVILosslessTransform;
  info.architecture = kQVIArchGamma;
  info.formatType = formatType;
  info.width = width;
  info.height = height;
  info.bitsPerPixel = bits;
  info.blockingDegree = degree;
  return info;
}

// The frame of a picture whose blocks are coded as the given symbols:
// symbolsOfBlock(blockIndex) gives each block's symbols; colour pictures
// get operation nibble 0 in front of each block.
template <typename BlockSymbols>
Bytes GammaFrame(const QVIImageInfo& info, int channels, BlockSymbols symbolsOfBlock) {
  GammaStream stream;
  // The header is always 1, 0, 0, 0 and no operation table is written, so the reserved bit follows
  // the header directly.
  stream.FrameHeader(1, 0, 0, 0);
  stream.Bit(0);  // reserved
  const int side = 1 << info.blockingDegree;
  const int across = (info.width + side - 1) / side;
  // Each side is rounded up to whole blocks, and a negative height counts by its size. At degree
  // 3, 19 × 10 has side 8, 3 blocks across and 2 down, so 6 blocks; height -10 gives the same.
  const int down = ((info.height < 0 ? -info.height : info.height) + side - 1) / side;
  for (int block = 0; block < across * down; ++block) {
    // Pictures of three or more channels get a 4-bit operation of 0 before each block's symbols.
    if (channels >= 3) stream.Bits(0, 4);
    stream.Symbols(symbolsOfBlock(block));
  }
  return stream.GetBytes();
}

Bytes ImageFileBytes(const QVIImageInfo& info, const Bytes& frame, const uint32_t* palette = nullptr,
                     uint32_t paletteCount = 0) {
  // parts points into frame and palette, so both must stay alive until WriteQVIImageFile returns.
  QVIImageFileParts parts;
  parts.imageInfo = info;
  parts.frame = frame.data();
  parts.frameLength = static_cast<uint32_t>(frame.size());
  parts.palette = palette;
  parts.paletteCount = paletteCount;
  EMemoryFile memory;
  memory.Create(256);
  WriteQVIImageFile(&memory, parts);
  // Copies out exactly the written length of the memory file.
  return container_bytes::Contents(memory, memory.GetLength());
}

struct ProgressCall {
  uint32_t done, total;
};

struct ProgressLog {
  std::vector<ProgressCall> calls;
  int stopAfter = -1;  // stop once this many blocks are done
  PXLImage* seenImage = nullptr;
};

// Logs each (done, total) pair and the image passed in. It returns 7, which stops decoding, once
// stopAfter is set and done has reached it; otherwise it returns 0.
int RecordProgress(PXLImage* image, void* parameter, uint32_t done, uint32_t total) {
  auto* log = static_cast<ProgressLog*>(parameter);
  log->calls.push_back({done, total});
  log->seenImage = image;
  return log->stopAfter >= 0 && static_cast<int>(done) >= log->stopAfter ? 7 : 0;
}

class LoadImageTest : public ::testing::Test {
 protected:
  const char* Load(const Bytes& bytes, ProgressLog* log = nullptr) {
    // The bytes are copied into the fixture so that the memory file opened over them outlives this
    // call; each Load replaces the previous file.
    file_ = bytes;
    memory_.Open(file_.data(), static_cast<uint32_t>(file_.size()));
    return image_.LoadImage(&memory_, log ? &RecordProgress : nullptr, log);
  }
  uint8_t At(int x, int y, int byte = 0) const {
    const PXLImageInfo* info = image_.GetImageInfo();
    // The byte offset is x times bits per pixel over 8, plus byte: at 32 bits, pixel 2 byte 1 is
    // offset 9.
    return info->lineTable[y][x * info->bitsPerPixel / 8 + byte];
  }

  Bytes file_;
  EMemoryFile memory_;
  PXLImage image_;
};

TEST_F(LoadImageTest, OnePixelPictureDecodesOneBlock) {
  const QVIImageInfo info = GammaInfo(kPXLFormatGrey, 1, 1, 8, 3);
  // At degree 3 a 1 × 1 picture still codes one whole 8 × 8 block; only its first value, 5, lands
  // in the picture.
  const Bytes frame = GammaFrame(info, 1, [](int) { return std::vector<int8_t>(64, 5); });
  ProgressLog log;
  ASSERT_EQ(Load(ImageFileBytes(info, frame), &log), nullptr);
  const PXLImageInfo* image = image_.GetImageInfo();
  EXPECT_EQ(image_.GetOwnership(), PXLImage::kCreated);
  EXPECT_EQ(image->width, 1);
  EXPECT_EQ(image->height, 1);
  EXPECT_EQ(At(0, 0), 5);
  // The loader reports (0, 0) before decoding, then (1, 1) after the only block.
  ASSERT_EQ(log.calls.size(), 2u);
  EXPECT_EQ(log.calls[0].done, 0u);
  EXPECT_EQ(log.calls[0].total, 0u);
  EXPECT_EQ(log.calls[1].done, 1u);
  EXPECT_EQ(log.calls[1].total, 1u);
  EXPECT_EQ(log.seenImage, &image_);
}

TEST_F(LoadImageTest, GreyRampAcrossBlocksWithBothRowOrders) {
  // Symbols of 1 with horizontal and vertical differences: the value at
  // coded column x and coded row r is (x + 1)(r + 1).
  for (int32_t height : {10, -10}) {
    SCOPED_TRACE(height);
    const QVIImageInfo info = GammaInfo(kPXLFormatGrey, 19, height, 8, 3);
    const Bytes frame = GammaFrame(info, 1, [](int) { return std::vector<int8_t>(64, 1); });
    ProgressLog log;
    ASSERT_EQ(Load(ImageFileBytes(info, frame), &log), nullptr);
    // 3 × 2 blocks, so one call per block after the first (0, 0) call.
    ASSERT_EQ(log.calls.size(), 1u + 3 * 2);
    EXPECT_EQ(log.calls.back().done, 6u);
    EXPECT_EQ(log.calls.back().total, 6u);
    const PXLImageInfo* image = image_.GetImageInfo();
    EXPECT_EQ(image->height, 10);
    for (int y = 0; y < 10; ++y) {
      // Positive heights code the bottom row first.
      const int codedRow = height > 0 ? 9 - y : y;
      for (int x = 0; x < 19; ++x) {
        // For height 10, screen row 0 holds coded row 9, so its first pixel is 1 × 10 = 10; the
        // largest value, 19 × 10 = 190, still fits a byte.
        ASSERT_EQ(At(x, y), static_cast<uint8_t>((x + 1) * (codedRow + 1))) << x << "," << y;
      }
    }
  }
}

TEST_F(LoadImageTest, ColourPictureOf24BitsLandsInThirtyTwoBitBuffer) {
  const QVIImageInfo info = GammaInfo(kPXLFormatColor, 3, -2, 24, 3);
  const Bytes frame = GammaFrame(info, 3, [](int) {
    // Each block has three runs of 64, with channel c all set to c + 1, so each channel is the
    // same ramp scaled by c + 1.
    std::vector<int8_t> symbols(3 * 64);
    for (int c = 0; c < 3; ++c) std::fill_n(symbols.begin() + c * 64, 64, static_cast<int8_t>(c + 1));
    return symbols;
  });
  ASSERT_EQ(Load(ImageFileBytes(info, frame)), nullptr);
  // A 24-bit file is loaded into a 32-bit buffer, so At steps 4 bytes per pixel.
  EXPECT_EQ(image_.GetImageInfo()->bitsPerPixel, 32);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      const int ramp = (x + 1) * (y + 1);
      EXPECT_EQ(At(x, y, 0), ramp);      // blue
      EXPECT_EQ(At(x, y, 1), 2 * ramp);  // green
      EXPECT_EQ(At(x, y, 2), 3 * ramp);  // red
    }
  }
}

TEST_F(LoadImageTest, PalettePictureTakesFilePalette) {
  const QVIImageInfo info = GammaInfo(kPXLFormatColor | kPXLFormatWithPalette, 4, -1, 8, 3);
  // Palette pictures code their indexes directly.
  const Bytes frame = GammaFrame(info, 1, [](int) {
    std::vector<int8_t> symbols(64, 0);
    // Indexes 0, 2, 4 and 6 go in the block's first row, and the rest of the block is 0.
    for (int x = 0; x < 4; ++x) symbols[x] = static_cast<int8_t>(x * 2);
    return symbols;
  });
  const uint32_t palette[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
  // The file stores only 3 palette entries.
  ASSERT_EQ(Load(ImageFileBytes(info, frame, palette, 3)), nullptr);
  const PXLImageInfo* image = image_.GetImageInfo();
  EXPECT_EQ(image->palette[0], 0x00FF0000u);
  EXPECT_EQ(image->palette[2], 0x000000FFu);
  EXPECT_EQ(image->palette[3], 0u);  // the short record leaves the rest zero
  EXPECT_EQ(image->palette[200], 0u);
  EXPECT_EQ(At(3, 0), 6);

  // Without the palette bit the grey ramp of the new buffer stays.
  const QVIImageInfo plain = GammaInfo(kPXLFormatColor, 4, -1, 8, 3);
  ASSERT_EQ(Load(ImageFileBytes(plain, GammaFrame(plain, 1, [](int) {
                                  return std::vector<int8_t>(64, 0);
                                }),
                                palette, 3)),
            nullptr);
  // Without the palette bit, the file's palette is not taken even though one is written, so entry
  // 2 keeps 0x020202.
  EXPECT_EQ(image_.GetImageInfo()->palette[2], 0x020202u);
}

TEST_F(LoadImageTest, ProgressCallbackStopsDecoding) {
  const QVIImageInfo info = GammaInfo(kPXLFormatGrey, 32, 8, 8, 3);
  const Bytes frame = GammaFrame(info, 1, [](int) { return std::vector<int8_t>(64, 1); });
  ProgressLog log;
  // 32 × 8 at degree 3 gives 4 × 1 blocks. The callback returns 0 at (0, 0) and 7 at (1, 4), so
  // loading ends after the first block.
  log.stopAfter = 1;
  EXPECT_STREQ(Load(ImageFileBytes(info, frame), &log), PXLImage::kDecodeFailed);
  ASSERT_EQ(log.calls.size(), 2u);
  EXPECT_EQ(log.calls[1].done, 1u);
  EXPECT_EQ(log.calls[1].total, 4u);
  EXPECT_NE(image_.GetImageInfo(), nullptr);  // the buffer stays attached
}

TEST_F(LoadImageTest, FailuresGiveTheirTexts) {
  const QVIImageInfo good = GammaInfo(kPXLFormatGrey, 8, 8, 8, 3);
  const Bytes goodFrame = GammaFrame(good, 1, [](int) { return std::vector<int8_t>(64, 1); });
  // A valid file loads first, so each later failure starts from an image that already has a
  // buffer.
  ASSERT_EQ(Load(ImageFileBytes(good, goodFrame)), nullptr);

  Bytes badSignature = ImageFileBytes(good, goodFrame);
  // A changed first byte breaks the signature and fails before any buffer is made, as an empty
  // file does.
  badSignature[0] = 'X';
  EXPECT_STREQ(Load(badSignature), PXLImage::kCannotOpen);
  EXPECT_EQ(image_.GetImageInfo(), nullptr);
  EXPECT_STREQ(Load(Bytes{}), PXLImage::kCannotOpen);

  QVIImageInfo huge = good;
  huge.width = 0x7FFFFFFF;
  // A width of 0x7FFFFFFF gives kNoBuffer and leaves the image without info.
  EXPECT_STREQ(Load(ImageFileBytes(huge, goodFrame)), PXLImage::kNoBuffer);
  EXPECT_EQ(image_.GetImageInfo(), nullptr);

  QVIImageInfo unsupported = good;
  // Degree 0 is refused after the buffer is already attached, so the image keeps it.
  unsupported.blockingDegree = 0;
  EXPECT_STREQ(Load(ImageFileBytes(unsupported, goodFrame)), PXLImage::kUnsupported);
  EXPECT_NE(image_.GetImageInfo(), nullptr);
  unsupported = good;
  unsupported.codecVersion = kQVICodecVersion1;
  // Version 1 accepts only the gamma architecture.
  unsupported.architecture = kQVIArchHuffman;
  EXPECT_STREQ(Load(ImageFileBytes(unsupported, goodFrame)), PXLImage::kUnsupported);

  Bytes shortFrame = goodFrame;
  // Six bytes hold the four header bytes and only 16 bits of symbols, which is far too few for 64
  // values.
  shortFrame.resize(6);
  EXPECT_STREQ(Load(ImageFileBytes(good, shortFrame)), PXLImage::kDecodeFailed);
  EXPECT_NE(image_.GetImageInfo(), nullptr);
  Bytes badHeader = goodFrame;
  badHeader[1] = 1;  // H1 must be 0
  EXPECT_STREQ(Load(ImageFileBytes(good, badHeader)), PXLImage::kDecodeFailed);
}

TEST_F(LoadImageTest, MusicFileIsNoImage) {
  QVIImageFileParts parts;  // written, then the image info swapped for sound info
  EMemoryFile memory;
  memory.Create(256);
  KVBFile container;
  // Builds the container by hand: a header record holding a file header and a sound info record
  // instead of image info, then a sound stream record.
  const KVBFileHeader header = MakeKVBFileHeader(kKVBArchiveFile);
  ASSERT_EQ(container.Open(&memory, &header), 0);
  container.DescendRecord(kQVITagHeader);
  WriteQVIFileHeaderRecord(&container, parts.fileHeader);
  WriteQVISoundInfoRecord(&container, QVISoundInfo{});
  container.AscendRecord();
  container.DescendRecord(kQVITagStream);
  container.DescendRecord(kQVITagSoundStream);
  container.Close();
  // A file carrying sound instead of an image fails to open as a picture.
  EXPECT_STREQ(Load(container_bytes::Contents(memory, memory.GetLength())), PXLImage::kCannotOpen);
}

}  // namespace
