// Writes small seed inputs for the fuzzers, made with the encoders:
//   fuzz_make_corpus <corpus directory>
// creates <directory>/entropy_context/* and <directory>/lossless_decoder/*.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/media/arith_encoder.h"
#include "engine/media/bit_writer.h"
#include "engine/media/gamma_encoder.h"
#include "engine/media/huffman_encoder.h"
#include "engine/media/image_info.h"
#include "engine/media/lossless_encoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Save(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Each entropy seed is one mode byte followed by the writer's bytes; each encoder below uses its
// own mode value.
Bytes WithMode(uint8_t mode, const BitWriter& bits) {
  const Bytes& coded = bits.GetBytes();
  Bytes out(1 + coded.size());
  out[0] = mode;
  std::copy(coded.begin(), coded.end(), out.begin() + 1);
  return out;
}

// Values lie in -5..5, every seventh one is 0, and every 50th step adds 20 + i % 300 zeros. For
// example, i = 1 gives 37 % 11 - 5 = -1, and i = 50 gives -3 followed by 70 zeros, for 2340
// symbols in all.
std::vector<int8_t> Symbols() {
  std::vector<int8_t> s;
  for (int i = 0; i < 600; i++) {
    s.push_back(i % 7 == 0 ? 0 : static_cast<int8_t>((i * 37) % 11 - 5));
    if (i % 50 == 0) s.insert(s.end(), 20 + i % 300, 0);
  }
  return s;
}

void EntropySeeds(const std::filesystem::path& dir) {
  const std::vector<int8_t> symbols = Symbols();
  const uint32_t count = static_cast<uint32_t>(symbols.size());
  {
    BitWriter bits;
    EncodeGammaSymbols(bits, symbols.data(), count);
    Save(dir / "gamma_symbols", WithMode(0x00, bits));
  }
  // Writes one seed per resetAll value: huffman_symbols_0 with mode 0x22 and huffman_symbols_1
  // with mode 0x11.
  for (uint32_t resetAll : {0u, 1u}) {
    HuffmanSymbolEncoder encoder;
    encoder.Reset(resetAll);
    BitWriter bits;
    encoder.Encode(bits, symbols.data(), count);
    Save(dir / ("huffman_symbols_" + std::to_string(resetAll)),
         WithMode(static_cast<uint8_t>(resetAll ? 0x11 : 0x22), bits));
  }
  {
    ArithmeticSymbolEncoder encoder;
    BitWriter bits;
    encoder.Encode(bits, symbols.data(), count);
    encoder.Finish(bits);
    Save(dir / "arith_bytes", WithMode(0x03, bits));
  }
  {
    std::vector<int16_t> words;
    // Every ninth word is 0, and the rest lie in -1500..1499; for example, i = 1 gives 911 - 1500
    // = -589.
    for (int i = 0; i < 500; i++) words.push_back(static_cast<int16_t>(i % 9 == 0 ? 0 : (i * 911) % 3000 - 1500));
    ArithmeticSymbolEncoder encoder;
    BitWriter bits;
    encoder.EncodeWords(bits, words.data(), static_cast<uint32_t>(words.size()));
    encoder.Finish(bits);
    Save(dir / "arith_words", WithMode(0x04, bits));
  }
  {
    QUVRAHuffmanTree tree;
    tree.Initialize();
    QUVRAHuffmanTree lengths;
    lengths.Initialize();
    BitWriter bits;
    for (int i = 0; i < 400; i++) {
      // Codes range over 0..28 and lengths over 1..300, both written with the same tree.
      PutHuffmanCode(bits, tree, static_cast<uint32_t>((i * i) % 29), 0);
      PutLengthHuffman(bits, tree, static_cast<uint32_t>(1 + (i * 7) % 300), 0);
    }
    Save(dir / "huffman_tree", WithMode(0x05, bits));
  }
  {
    BitWriter bits;
    // Writes 429 gamma codes: 1, 8, 15, and so on up to 2997.
    for (uint32_t v = 1; v < 3000; v += 7) bits.PutGammaCode(v);
    Save(dir / "gamma_codes", WithMode(0x06, bits));
  }
}

// mode, formatIndex and bitsIndex become bytes 0 to 2 of the lossless decoder fuzzer's header and
// must select the same format, bit depth, version and architecture as the fields that drive the
// encoder.
struct ImageSeed {
  const char* name;
  uint8_t mode;  // version 1, architecture index << 2
  uint8_t formatIndex;
  uint8_t bitsIndex;
  uint32_t formatType;
  int32_t bits;
  int32_t architecture;
  uint32_t version;
  int32_t degree;
  bool bottomUp;
  bool table;
};

void ImageSeeds(const std::filesystem::path& dir) {
  const ImageSeed seeds[] = {
      {"grey_gamma1", 1, 0, 0, kPXLFormatGrey, 8, kQVIArchGamma, kQVICodecVersion1, 3, true, false},
      {"palette_huffman", 1 << 2, 2, 0, kPXLFormatColor | kPXLFormatWithPalette, 8,
       kQVIArchHuffman, kQVICodecVersion2, 4, false, false},
      {"rgb_gamma2_table", 0, 1, 2, kPXLFormatColor, 24, kQVIArchGamma, kQVICodecVersion2, 3,
       true, true},
      {"rgb_huffman_table", 1 << 2, 1, 2, kPXLFormatColor, 24, kQVIArchHuffman,
       kQVICodecVersion2, 4, false, true},
      {"rgba_arith", 2 << 2, 3, 3, kPXLFormatRGBA, 32, kQVIArchArithmetic, kQVICodecVersion2, 3,
       true, false},
      {"rgba_huffman", 1 << 2, 3, 3, kPXLFormatRGBA, 32, kQVIArchHuffman, kQVICodecVersion2, 5,
       false, false},
  };
  const int32_t width = 21, height = 13;
  for (const ImageSeed& s : seeds) {
    // Rows are packed with no padding; for example, at 24 bits a 21 by 13 picture takes 819 bytes
    // with a 63-byte stride.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * s.bits / 8);
    for (size_t i = 0; i < pixels.size(); i++) {
      pixels[i] = static_cast<uint8_t>((i * 3) / 7 + (i % 5 == 0 ? 40 : 0));
    }
    LosslessSourcePicture source{s.formatType, width, height, s.bits, pixels.data(),
                                 width * s.bits / 8};
    LosslessEncodeOptions options;
    options.architecture = s.architecture;
    options.codecVersion = s.version;
    options.blockingDegree = s.degree;
    options.bottomUp = s.bottomUp;
    options.operationTable = s.table;
    QVIImageInfo info;
    Bytes frame;
    // A picture that fails to encode is reported and skipped, while the other seeds are still
    // written and main still returns 0.
    if (EncodeLosslessImage(source, options, &info, &frame) != 0) {
      std::fprintf(stderr, "cannot encode %s\n", s.name);
      continue;
    }
    // Bytes 3 and 5 hold width - 1 and height - 1 with their high bits 0. Byte 6 is 2 only for
    // top-down pictures, which makes the decoder fuzzer's height negative. Byte 8 is 0, so there
    // are no decode flags and the buffer is full-size.
    Bytes seed = {s.mode,
                  s.formatIndex,
                  s.bitsIndex,
                  static_cast<uint8_t>(width - 1),
                  0,
                  static_cast<uint8_t>(height - 1),
                  static_cast<uint8_t>(s.bottomUp ? 0 : 2),
                  static_cast<uint8_t>(s.degree),
                  0, 0, 0, 0};
    seed.insert(seed.end(), frame.begin(), frame.end());
    Save(dir / s.name, seed);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::filesystem::path root = argv[1];
  // Both folders are created first, because Save opens its file without making any folders.
  std::filesystem::create_directories(root / "entropy_context");
  std::filesystem::create_directories(root / "lossless_decoder");
  EntropySeeds(root / "entropy_context");
  ImageSeeds(root / "lossless_decoder");
  return 0;
}
