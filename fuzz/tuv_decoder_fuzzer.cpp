// Decodes arbitrary records with the audio decoder. The first 5 bytes
// choose the sound information, the sample count and which records are key
// records (kept small so that a run stays quick); then come up to three
// records, each but the last after its 16-bit length, decoded in turn
// through one context as the music player does.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/media/quvra_tables.h"
#include "engine/media/tuv_decoder.h"

namespace {

class FuzzContext : public QUVRADecodeContext {
 public:
  FuzzContext() : QUVRADecodeContext(0x10000) {}
  void SetRecord(const uint8_t* data, size_t size) {
    data_ = data;
    size_ = size;
    position_ = 0;
  }
  uint32_t ReadNextData(uint8_t* buffer, uint32_t bufferSize) override {
    size_t n = size_ - position_;
    if (n > bufferSize) n = bufferSize;
    if (n > 0) std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    return static_cast<uint32_t>(n);
  }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t position_ = 0;
};

const int32_t kArchitectures[] = {kQVIArchGamma, kQVIArchHuffman, kQVIArchArithmetic, -2};
const uint32_t kTransformations[] = {kQVILosslessTransform, kQVILosslessTransform, 5, 0x105};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  InitializeQUVRADecoderTables();
  QVISoundInfo info{};
  const uint32_t codec = data[0] & 3;
  info.transformation = kTransformations[codec];
  info.architecture = codec < 2 ? kQVIArchHuffman : kArchitectures[(data[0] >> 2) & 3];
  info.channels = 1 + ((data[0] >> 4) & 1);
  info.bitsPerSample = codec == 0 ? 8 : 16;
  info.subbandDegree = 8 + data[1] % 5;
  info.lappedDegree = 1;
  info.samplesPerSecond = 44100;
  const uint32_t samples = (data[2] | (data[3] & 0x3F) << 8);  // 0..16383
  const uint32_t keys = data[4];
  const uint32_t records = 1 + (keys >> 3) % 3;

  TUVDecoder decoder;
  if (decoder.Initialize(info) != 0) return 0;
  // Exactly the size the record asks for, so that any write past it shows.
  std::vector<uint8_t> output(static_cast<size_t>(samples) * info.channels *
                              info.bitsPerSample / 8);
  FuzzContext context;
  size_t at = 5;
  for (uint32_t r = 0; r < records; r++) {
    // Every record but the last has a 16-bit length in front.
    size_t length = size - at;
    if (r + 1 < records && length >= 2) {
      const size_t stated = data[at] | data[at + 1] << 8;
      at += 2;
      length = stated < size - at ? stated : size - at;
    }
    context.SetRecord(data + at, length);
    at += length;
    TUVRecordHeader header{};
    header.bytes[1] = static_cast<uint8_t>((keys >> r) & 1);
    header.bytes[4] = static_cast<uint8_t>(samples);
    header.bytes[5] = static_cast<uint8_t>(samples >> 8);
    decoder.DecodeSound(&context, header, output.data());
  }
  return 0;
}
