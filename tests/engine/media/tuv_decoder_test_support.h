#pragma once
// Hand-made "SoundStm" records for the audio decoder tests: the side
// information written bit by bit, the symbols coded by the encoders.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/media/arith_encoder.h"
#include "engine/media/bit_writer.h"
#include "engine/media/huffman_encoder.h"
#include "engine/media/quvra_tables.h"
#include "engine/media/tuv_decoder.h"
#include "entropy_test_support.h"

namespace tuv_decoder_test {

using entropy_test::Bytes;
using entropy_test::MemoryContext;

// A weight code whose six band weights are all 1 (exponent field 15) and
// whose gain is 1.
inline constexpr uint32_t kFlatWeights = 15u | 15u << 5 | 15u << 10 | 15u << 15 | 15u << 20 |
                                         15u << 25;

inline QVISoundInfo TransformInfo(uint32_t channels, uint32_t subbandDegree,
                                  int32_t architecture = kQVIArchHuffman,
                                  uint32_t transformation = 5) {
  QVISoundInfo info{};
  info.transformation = transformation;
  info.architecture = architecture;
  info.channels = channels;
  info.samplesPerSecond = 44100;
  info.subbandDegree = subbandDegree;
  info.lappedDegree = 1;
  info.bitsPerSample = 16;
  return info;
}

inline QVISoundInfo LosslessInfo(uint32_t channels, uint32_t bits) {
  QVISoundInfo info{};
  info.transformation = kQVILosslessTransform;
  info.architecture = kQVIArchHuffman;
  info.channels = channels;
  info.samplesPerSecond = 22050;
  info.bitsPerSample = bits;
  return info;
}

inline TUVRecordHeader RecordHeader(uint32_t samples, bool key = true) {
  TUVRecordHeader header{};
  header.bytes[1] = key ? 1 : 0;
  for (int i = 0; i < 4; i++) header.bytes[4 + i] = static_cast<uint8_t>(samples >> (8 * i));
  return header;
}

// The two coded bytes of a coefficient: the high byte relative to the
// sign of the low byte.
inline void SplitCoefficient(int16_t value, int8_t* high, int8_t* low) {
  *low = static_cast<int8_t>(value & 0xFF);
  const int32_t fill = *low < 0 ? -1 : 0;
  *high = static_cast<int8_t>((value >> 8) ^ fill);
}

// Coefficients in synthesis order to the byte stream: every high byte,
// then every low byte, value k belonging to position
// (k mod units) × unit + (k div units).
inline std::vector<int8_t> CoefficientBytes(const std::vector<int16_t>& coefficients,
                                            uint32_t unit) {
  const uint32_t count = static_cast<uint32_t>(coefficients.size());
  const uint32_t units = count / unit;
  std::vector<int8_t> bytes(2 * size_t{count});
  for (uint32_t k = 0; k < count; k++) {
    const uint32_t position = (k % units) * unit + k / units;
    SplitCoefficient(coefficients[position], &bytes[k], &bytes[count + k]);
  }
  return bytes;
}

class RecordWriter {
 public:
  void Marker(uint32_t bit = 0) { bits_.PutBit(bit); }
  void Degree(uint32_t degree) { bits_.PutBits(degree, 2); }
  void Pair(uint32_t weight, uint32_t scale) {
    bits_.PutBits(weight, 32);
    bits_.PutBits(scale, 16);
  }
  // Joint stereo: rotation code first.
  void Group(uint32_t rotation, uint32_t rotationBits, uint32_t weight, uint32_t scale) {
    bits_.PutBits(rotation, rotationBits);
    Pair(weight, scale);
  }
  // Bytes as the Huffman stream of a key record.
  void HuffmanBytes(const std::vector<int8_t>& bytes) {
    HuffmanSymbolEncoder encoder;
    encoder.Reset(1);
    HuffmanBytes(encoder, bytes);
  }
  // The same with trees that go on from earlier records.
  void HuffmanBytes(HuffmanSymbolEncoder& encoder, const std::vector<int8_t>& bytes) {
    if (!bytes.empty()) encoder.Encode(bits_, bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
  // Words as the arithmetic stream of a key record.
  void ArithmeticWords(const std::vector<int16_t>& words) {
    ArithmeticSymbolEncoder encoder;
    encoder.Reset();
    BitWriter stream;
    encoder.EncodeWords(stream, words.data(), static_cast<uint32_t>(words.size()));
    encoder.Finish(stream);
    bits_.Append(stream);
  }
  void Append(const BitWriter& stream) { bits_.Append(stream); }
  Bytes GetBytes() const { return bits_.GetBytes(); }

 private:
  BitWriter bits_;
};

// A context fed one record at a time, as the music player feeds it.
class RecordContext : public QUVRADecodeContext {
 public:
  RecordContext() : QUVRADecodeContext(0x10000) {}
  void SetRecord(Bytes bytes) {
    data_ = std::move(bytes);
    position_ = 0;
  }
  uint32_t ReadNextData(uint8_t* buffer, uint32_t size) override {
    const size_t n = std::min<size_t>(data_.size() - position_, size);
    std::copy(data_.begin() + static_cast<std::ptrdiff_t>(position_),
              data_.begin() + static_cast<std::ptrdiff_t>(position_ + n), buffer);
    position_ += n;
    return static_cast<uint32_t>(n);
  }

 private:
  Bytes data_;
  size_t position_ = 0;
};

// Decodes one record into samples (with a sentinel behind them); the
// result code of DecodeSound.
template <typename Sample>
int DecodeRecord(TUVDecoder& decoder, const Bytes& bytes, uint32_t samples, bool key,
                 std::vector<Sample>* out, uint32_t chunkSize = 0xFFFFFFFF) {
  InitializeQUVRADecoderTables();
  const uint32_t channels = decoder.GetInfo().channels;
  out->assign(size_t{samples} * channels + 1, static_cast<Sample>(0x5A5A));
  MemoryContext context(bytes, 0x10000, chunkSize);
  return decoder.DecodeSound(&context, RecordHeader(samples, key), out->data());
}

}  // namespace tuv_decoder_test
