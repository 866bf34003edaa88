// The word stream of the arithmetic-coded sound records: behind other bits
// of a record, across key and ordinary records, as the decoding context
// reads it.
#include <gtest/gtest.h>

#include <random>

#include "engine/core/file_object.h"
#include "engine/media/quvra_decode_context.h"
#include "engine/media/quvra_tables.h"
#include "engine/media/tuv_encoder_symbols.h"

namespace {

TEST(TUVWordCoderTest, RecordsReadBackWithModelsCarriedOver) {
  InitializeQUVRADecoderTables();
  std::mt19937 random(1);
  TUVWordCoder coder;
  QUVRADecodeContext context(0x10000);
  for (int record = 0; record < 12; record++) {
    SCOPED_TRACE(record);
    // Zero runs longer than one run symbol, small words and escaped ones.
    std::vector<int16_t> words(500 + record * 300);
    for (size_t i = 0; i < words.size(); i++) {
      switch (random() % 5) {
        case 0: words[i] = 0; break;
        case 1: words[i] = static_cast<int16_t>(random() % 7) - 3; break;
        case 2: words[i] = (i / 300) % 2 ? 0 : 32767; break;
        case 3: words[i] = static_cast<int16_t>(random()); break;
        default: words[i] = static_cast<int16_t>(-128 - static_cast<int>(random() % 2)); break;
      }
    }
    const bool key = record % 3 == 0;
    BitWriter out;
    out.PutBits(5, 7);  // side information in front
    BitWriter arithmetic;
    coder.Encode(arithmetic, key, words.data(), static_cast<uint32_t>(words.size()));
    out.Append(arithmetic);

    EMemoryFile file;
    file.Open(const_cast<uint8_t*>(out.GetBytes().data()),
              static_cast<uint32_t>(out.GetBytes().size()));
    context.AttachInputFile(&file);
    context.FlushBuffer();
    ASSERT_EQ(context.GetNBits(7), 5u);
    if (key) {
      ASSERT_EQ(context.InitArithmeticContext(), 0);
    } else {
      context.ResetArithmeticCode();
    }
    std::vector<int16_t> back(words.size());
    ASSERT_EQ(context.DecodeArithmeticWords(back.data(), static_cast<uint32_t>(back.size())),
              back.size());
    EXPECT_EQ(back, words);
    context.AttachInputFile(nullptr);
  }
}

TEST(TUVCoefficientBytesTest, SplitMatchesTheDecodersPairing) {
  // value = (low & 0xFF) | ((high XOR (low < 0 ? -1 : 0)) << 8)
  const struct {
    int32_t value;
    int8_t high, low;
  } cases[] = {{-1, 0, -1}, {255, -1, -1}, {-128, 0, -128}, {0, 0, 0},
               {32767, -128, -1}, {-32768, -128, 0}, {128, -1, -128}, {300, 1, 44}};
  for (const auto& c : cases) {
    int8_t high = 0;
    int8_t low = 0;
    SplitCoefficient(c.value, &high, &low);
    EXPECT_EQ(high, c.high) << c.value;
    EXPECT_EQ(low, c.low) << c.value;
  }
}

}  // namespace
