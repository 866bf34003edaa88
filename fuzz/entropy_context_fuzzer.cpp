// Feeds arbitrary bytes to the decoding context. The first byte picks the
// symbol decoder and how the data is asked for; the rest is the coded data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/media/quvra_decode_context.h"
#include "engine/media/quvra_tables.h"

namespace {

// Supplies the coded bytes that follow the mode byte, each call giving at most chunk_ bytes, so
// the decoders are exercised on short reads.
class FuzzContext : public QUVRADecodeContext {
 public:
  FuzzContext(const uint8_t* data, size_t size, uint32_t chunk)
      : QUVRADecodeContext(64), data_(data), size_(size), chunk_(chunk) {}
  uint32_t ReadNextData(uint8_t* buffer, uint32_t bufferSize) override {
    size_t n = size_ - position_;
    if (n > bufferSize) n = bufferSize;
    // chunk_ is 1 + (mode >> 4) * 5. For example, mode 0x35 gives 1 + 3 * 5 = 16 bytes per read.
    if (n > chunk_) n = chunk_;
    std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    return static_cast<uint32_t>(n);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
  uint32_t chunk_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  InitializeQUVRADecoderTables();
  // The low three bits choose the decoder: 0 gamma, 1 and 2 Huffman with bit 0 as the argument, 3
  // and 4 arithmetic (4 decodes words), 5 the tree decoders, and 6 and 7 a plain gamma loop.
  const uint8_t mode = data[0];
  FuzzContext context(data + 1, size - 1, 1 + (mode >> 4) * 5);
  // Symbols are asked for in calls of varying size, as the codecs do.
  std::vector<int8_t> bytes(4096);
  std::vector<int16_t> words(4096);
  // Bits 4 and 5 add 0, 16, 32 or 48, so the first request is 17 to 65 symbols.
  uint32_t call = 17 + (mode & 0x30);
  switch (mode & 7) {
    case 0:
      context.InitGammaContext();
      break;
    case 1:
    case 2:
      if (context.InitHuffmanContext(mode & 1) != 0) return 0;
      break;
    case 3:
    case 4:
      if (context.InitArithmeticContext() != 0) return 0;
      break;
    case 5: {
      QUVRAHuffmanTree tree;
      tree.Initialize();
      for (int i = 0; i < 2000; i++) {
        uint32_t s = (i & 1) ? context.GetLengthHuffman(&tree) : context.GetHuffmanCode(&tree);
        if (s == kHuffmanEscapeSymbol) break;
      }
      return 0;
    }
    default:
      for (int i = 0; i < 2000 && context.GetGammaCode() != -1; i++) {
      }
      return 0;
  }
  for (uint32_t total = 0; total < 60000;) {
    const uint32_t got = (mode & 7) == 4
                             ? context.DecodeArithmeticWords(words.data(), call)
                             : context.DecodeSymbols(bytes.data(), call);
    // A short result means the data ran out or decoding stopped, which ends the run.
    if (got < call) break;
    total += got;
    // The next size always stays within 1 to 4096, the buffers' length. For example, 17 gives 17 *
    // 7 + 3 = 122, then 122 + 1 = 123.
    call = (call * 7 + 3) % 4096 + 1;
  }
  return 0;
}
