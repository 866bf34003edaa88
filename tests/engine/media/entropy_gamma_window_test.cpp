// The gamma run-length decoder reads its codes through whole windows of the
// input buffer and hands over to the plain bit reader near the end of a
// buffer and for long codes. These tests hold both forms to a bit-by-bit
// decoder written here from the rules: the same symbols and counts, the
// same ReadNextData calls, and the same position afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/media/bit_writer.h"
#include "entropy_test_support.h"

namespace {

using entropy_test::Bytes;
using entropy_test::MemoryContext;

// The bytes the context reads: every ReadNextData piece padded to a word.
Bytes AsRead(const Bytes& data, uint32_t bufferSize, uint32_t chunkSize) {
  const size_t piece = std::min<size_t>(std::max<uint32_t>(4, (bufferSize + 3) & ~3u), chunkSize);
  Bytes out;
  for (size_t at = 0; at < data.size(); at += piece) {
    const size_t n = std::min(piece, data.size() - at);
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + n));
    out.resize((out.size() + 3) & ~size_t{3}, 0);
  }
  return out;
}

// Gamma run-length symbols bit by bit, in 32-bit arithmetic as the rules
// give it (a code that wraps to all ones reads as the end of the data).
class ReferenceGammaDecoder {
 public:
  explicit ReferenceGammaDecoder(Bytes bits) : bits_(std::move(bits)) {}

  // As GetABit: 0, -1 for a 1 bit, 1 past the end.
  int32_t Bit() {
    if (position_ >= bits_.size() * 8) return 1;
    const int32_t bit = (bits_[position_ / 8] >> (7 - position_ % 8)) & 1;
    position_++;
    return -bit;
  }
  void Init() {
    zeroFlag_ = static_cast<uint32_t>(Bit());
    run_ = 0;
  }
  int32_t Gamma() {
    int32_t bit = Bit();
    if (bit == 1) return -1;
    if (bit == 0) return 1;
    uint32_t value = 0;
    uint32_t step = 2;
    while (true) {
      bit = Bit();
      if (bit == 1) return -1;
      value = value * 2 + static_cast<uint32_t>(-bit);
      bit = Bit();
      if (bit == 1) return -1;
      if (bit == 0) return static_cast<int32_t>(value + step);
      step *= 2;
    }
  }
  std::vector<int8_t> Decode(uint32_t count) {
    std::vector<int8_t> out;
    if (count == 0) return out;
    while (true) {
      if (run_ == 0) {
        const int32_t length = Gamma();
        if (length == -1) return out;
        run_ = static_cast<uint32_t>(length);
      }
      while (run_ != 0 && out.size() < count) {
        if (zeroFlag_ == 0) {
          out.push_back(0);
        } else {
          const int32_t sign = Bit();
          if (sign == 1) return out;
          const int32_t value = Gamma();
          if (value == -1) return out;
          out.push_back(static_cast<int8_t>(sign != 0 ? -value : value));
        }
        run_--;
      }
      if (run_ != 0) return out;
      zeroFlag_ = ~zeroFlag_;
      if (out.size() == count) return out;
    }
  }

 private:
  Bytes bits_;
  size_t position_ = 0;
  uint32_t zeroFlag_ = 0;
  uint32_t run_ = 0;
};

struct Reading {
  uint32_t bufferSize;
  uint32_t chunkSize;
};

// Decodes in calls of random size with a few raw bits read between them,
// by the fast form, the plain form and the reference; all three must agree
// on every symbol, every count and every raw bit, and the two forms on the
// ReadNextData calls.
void ExpectSameDecoding(const Bytes& data, const Reading& reading, uint32_t seed) {
  MemoryContext fast(data, reading.bufferSize, reading.chunkSize);
  MemoryContext plain(data, reading.bufferSize, reading.chunkSize);
  plain.UseLookupTables(false);
  ReferenceGammaDecoder reference(AsRead(data, reading.bufferSize, reading.chunkSize));
  fast.InitGammaContext();
  plain.InitGammaContext();
  reference.Init();
  std::mt19937 random(seed);
  for (int call = 0; call < 400; call++) {
    const uint32_t count = random() % 4 == 0 ? random() % 5 : 1 + random() % 900;
    const std::vector<int8_t> expected = reference.Decode(count);
    std::vector<int8_t> got[2] = {std::vector<int8_t>(count), std::vector<int8_t>(count)};
    const uint32_t gotFast = fast.DecodeSymbols(got[0].data(), count);
    const uint32_t gotPlain = plain.DecodeSymbols(got[1].data(), count);
    ASSERT_EQ(gotFast, expected.size()) << "call " << call;
    ASSERT_EQ(gotPlain, expected.size()) << "call " << call;
    got[0].resize(gotFast);
    got[1].resize(gotPlain);
    ASSERT_EQ(got[0], expected) << "call " << call;
    ASSERT_EQ(got[1], expected) << "call " << call;
    const uint32_t raw = random() % 3 == 0 ? random() % 40 : 0;
    for (uint32_t b = 0; b < raw; b++) {
      const int32_t bit = reference.Bit();
      ASSERT_EQ(fast.GetABit(), bit) << "call " << call << " raw bit " << b;
      ASSERT_EQ(plain.GetABit(), bit) << "call " << call << " raw bit " << b;
    }
    ASSERT_EQ(fast.GetCalls(), plain.GetCalls()) << "call " << call;
  }
}

constexpr Reading kReadings[] = {{4, 4},   {8, 4},      {8, 8},     {12, 5},
                                 {16, 13}, {64, 0xFFFFFFFF}, {0x10000, 0xFFFFFFFF}};

// Runs of zeros and of values of every magnitude, with run lengths of every
// length, as the encoder's rules write them.
Bytes CodedRuns(std::mt19937& random, uint32_t runs, uint32_t longShare) {
  BitWriter writer;
  writer.PutBit(random() % 2);
  for (uint32_t r = 0; r < runs; r++) {
    const bool longRun = random() % 100 < longShare;
    const uint32_t length = longRun ? 1 + random() % 200 : 1 + random() % 6;
    writer.PutGammaCode(length);
    if (r % 2 == 0) continue;  // zeros or values in turn; both are coded the same
    for (uint32_t k = 0; k < length; k++) {
      const uint32_t dataBits = random() % 100 < longShare ? random() % 32 : random() % 8;
      const uint32_t magnitude = (1u << dataBits) | (static_cast<uint32_t>(random()) & ((1u << dataBits) - 1));
      writer.PutBit(random() % 2);
      writer.PutGammaCode(magnitude);
    }
  }
  return writer.GetBytes();
}

// Random bytes with a given share of one bits: the more ones, the longer
// the codes, up to codes that never end before the data does.
Bytes BiasedBytes(std::mt19937& random, size_t size, uint32_t onesPercent) {
  Bytes out(size);
  for (uint8_t& byte : out) {
    for (uint32_t b = 0; b < 8; b++) byte = static_cast<uint8_t>(byte << 1 | (random() % 100 < onesPercent));
  }
  return out;
}

TEST(GammaWindowTest, CodedRunsReadAlikeWithEveryBufferAndPiece) {
  for (const Reading& reading : kReadings) {
    for (uint32_t longShare : {0u, 3u, 30u}) {
      SCOPED_TRACE(testing::Message() << "buffer " << reading.bufferSize << " piece " << reading.chunkSize
                                      << " long " << longShare);
      std::mt19937 random(reading.bufferSize + 7 * reading.chunkSize + longShare);
      Bytes data = CodedRuns(random, 300, longShare);
      // Cut anywhere: the data may end in the middle of a code.
      data.resize(data.size() - random() % std::min<size_t>(data.size(), 9));
      ExpectSameDecoding(data, reading, random());
    }
  }
}

TEST(GammaWindowTest, ArbitraryBytesReadAlike) {
  for (const Reading& reading : kReadings) {
    for (uint32_t onesPercent : {50u, 80u, 95u, 100u}) {
      SCOPED_TRACE(testing::Message() << "buffer " << reading.bufferSize << " piece " << reading.chunkSize
                                      << " ones " << onesPercent);
      std::mt19937 random(reading.bufferSize * 3 + reading.chunkSize + onesPercent);
      ExpectSameDecoding(BiasedBytes(random, 1 + random() % 3000, onesPercent), reading, random());
    }
  }
}

// Codes of every length from every bit position: three values with k data
// bits and a zero run whose length has k data bits, then a marker. The
// codes grow from 2 to 64 bits, past any window.
TEST(GammaWindowTest, EveryCodeLengthFromEveryBitPosition) {
  for (uint32_t dataBits = 0; dataBits < 32; dataBits++) {
    for (uint32_t offset = 0; offset < 8; offset++) {
      SCOPED_TRACE(testing::Message() << dataBits << " data bits at offset " << offset);
      const uint32_t low = 0x5A5A5A5Au & ((1u << dataBits) - 1);
      const uint32_t magnitude = (1u << dataBits) | low;
      BitWriter writer;
      writer.PutBits(0x7F, offset);
      writer.PutBit(1);  // values first
      writer.PutGammaCode(3);
      const uint32_t signs[3] = {0, 1, 0};
      int8_t values[3];
      for (int v = 0; v < 3; v++) {
        values[v] = static_cast<int8_t>(signs[v] ? 0u - magnitude : magnitude);
        writer.PutBit(signs[v]);
        writer.PutGammaCode(magnitude);
      }
      writer.PutGammaCode(magnitude);  // the zero run
      writer.PutBits(0xA5C3, 16);
      for (bool useFast : {true, false}) {
        MemoryContext context(writer.GetBytes());
        context.UseLookupTables(useFast);
        ASSERT_EQ(context.GetNBits(offset), 0x7Fu & ((1u << offset) - 1));
        context.InitGammaContext();
        std::vector<int8_t> out(4);
        ASSERT_EQ(context.DecodeSymbols(out.data(), 4), 4u);
        EXPECT_EQ(out, (std::vector<int8_t>{values[0], values[1], values[2], 0}));
        EXPECT_EQ(context.GetNBits(16), 0xA5C3u);
      }
    }
  }
}

}  // namespace
