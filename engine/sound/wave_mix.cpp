// Adding sound into the output with a gain, and taking it out again when a
// volume changes. 16-bit samples add ((s >> 1) * g) >> 15 with saturation;
// at full gain on both channels of a stereo output the plain saturating sum
// is used, so unchanged sound passes bit for bit.
#include <algorithm>
#include <cstring>

#include "engine/core/library.h"
#include "engine/core/processor.h"
#include "engine/sound/wave_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wave_kernel {
namespace {

// At or above this on both channels a stereo output adds samples unscaled.
constexpr int32_t kFullGain = 65520;

// The vector path is taken when the enabled processor set has MMX (and
// the build has the vector instructions it is written with).
bool VectorMixEnabled() {
#if defined(__SSE2__)
  return (nuvGetEnabledProcessorType() & kProcessorMmx) != 0;
#else
  return false;
#endif
}

int16_t Saturate16(int32_t value) { return static_cast<int16_t>(std::clamp(value, -32768, 32767)); }

bool AddsUnscaled(int channels, const int32_t gains[2]) {
  return channels == 2 && gains[0] >= kFullGain && gains[1] >= kFullGain;
}

void MixAdd8(uint8_t* buffer, const uint8_t* data, uint32_t samples, int channels,
             const int32_t gains[2]) {
  for (uint32_t i = 0; i < samples; ++i) {
    const int32_t gain = gains[channels == 2 ? (i & 1) : 0];
    const int32_t added = buffer[i] + (((data[i] - 128) * gain) >> 16);
    buffer[i] = static_cast<uint8_t>(std::clamp(added, 0, 255));
  }
}

}  // namespace

int32_t GainFromVolume(float volume) {
  uint32_t bits;
  std::memcpy(&bits, &volume, sizeof(bits));
  const bool negative = (bits >> 31) != 0;
  const int exponent = static_cast<int>((bits >> 23) & 0xFF);
  if (exponent == 0) return 0;  // zero (and values too small to matter)
  int32_t magnitude = kUnityGain;
  if (exponent != 0xFF) {
    // 1 plus 3 fraction bits, rounded half up: 8 to 16 sixteenths.
    const uint32_t mantissa = (bits & 0x7FFFFF) | 0x800000;
    const auto sixteenths = static_cast<int32_t>((mantissa + (1u << 19)) >> 20);
    // value = sixteenths * 2^(exponent - 127 - 3); the gain is value * 2^16.
    const int shift = exponent - 114;
    if (shift >= 13) {
      magnitude = kUnityGain;
    } else if (shift >= 0) {
      magnitude = std::min(sixteenths << shift, kUnityGain);
    } else {
      magnitude = shift > -5 ? sixteenths >> -shift : 0;
    }
  }
  return negative ? -magnitude : magnitude;
}

void MixAdd16Plain(int16_t* buffer, const int16_t* data, uint32_t samples, int channels,
                   const int32_t gains[2]) {
  if (AddsUnscaled(channels, gains)) {
    for (uint32_t i = 0; i < samples; ++i) buffer[i] = Saturate16(buffer[i] + data[i]);
    return;
  }
  for (uint32_t i = 0; i < samples; ++i) {
    const int32_t gain = gains[channels == 2 ? (i & 1) : 0];
    const int32_t source = data[i] >> 1;
    buffer[i] = Saturate16(buffer[i] + ((source * gain) >> 15));
  }
}

void MixAdd16Vector(int16_t* buffer, const int16_t* data, uint32_t samples, int channels,
                    const int32_t gains[2]) {
  uint32_t i = 0;
#if defined(__SSE2__)
  if (AddsUnscaled(channels, gains)) {
    for (; i + 8 <= samples; i += 8) {
      const __m128i out = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + i));
      const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(buffer + i), _mm_adds_epi16(out, in));
    }
  } else {
    // Gains up to ±65 536 do not fit 16 bits: split each into
    // high × 32 768 + low (0 ≤ low < 32 768) and form the exact 32-bit
    // product s × g from the two 16-bit products.
    const int32_t left = gains[0];
    const int32_t right = channels == 2 ? gains[1] : gains[0];
    const auto lowL = static_cast<int16_t>(left & 0x7FFF);
    const auto lowR = static_cast<int16_t>(right & 0x7FFF);
    const auto highL = static_cast<int16_t>(left >> 15);
    const auto highR = static_cast<int16_t>(right >> 15);
    const __m128i low = _mm_setr_epi16(lowL, lowR, lowL, lowR, lowL, lowR, lowL, lowR);
    const __m128i high = _mm_setr_epi16(highL, highR, highL, highR, highL, highR, highL, highR);
    for (; i + 8 <= samples; i += 8) {
      const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      const __m128i source = _mm_srai_epi16(in, 1);
      const __m128i lowBottom = _mm_mullo_epi16(source, low);
      const __m128i lowTop = _mm_mulhi_epi16(source, low);
      const __m128i highBottom = _mm_mullo_epi16(source, high);
      const __m128i highTop = _mm_mulhi_epi16(source, high);
      const __m128i product0 =
          _mm_add_epi32(_mm_unpacklo_epi16(lowBottom, lowTop),
                        _mm_slli_epi32(_mm_unpacklo_epi16(highBottom, highTop), 15));
      const __m128i product1 =
          _mm_add_epi32(_mm_unpackhi_epi16(lowBottom, lowTop),
                        _mm_slli_epi32(_mm_unpackhi_epi16(highBottom, highTop), 15));
      const __m128i out = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + i));
      const __m128i out0 = _mm_srai_epi32(_mm_unpacklo_epi16(out, out), 16);
      const __m128i out1 = _mm_srai_epi32(_mm_unpackhi_epi16(out, out), 16);
      const __m128i sum0 = _mm_add_epi32(out0, _mm_srai_epi32(product0, 15));
      const __m128i sum1 = _mm_add_epi32(out1, _mm_srai_epi32(product1, 15));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(buffer + i), _mm_packs_epi32(sum0, sum1));
    }
  }
#endif
  // The rest starts on a left sample, as the vector steps are even.
  MixAdd16Plain(buffer + i, data + i, samples - i, channels, gains);
}

int MixAddGains(const EWaveFormat& output, void* buffer, const void* data, const int32_t gains[2],
                uint32_t frames) {
  if (!IsMixableWaveFormat(output)) return kWaveBadFormat;
  if (gains[0] == 0 && gains[1] == 0) return 0;
  const uint32_t samples = frames * output.channels;
  if (output.bitsPerSample == 16) {
    auto* out = static_cast<int16_t*>(buffer);
    const auto* in = static_cast<const int16_t*>(data);
    if (VectorMixEnabled()) {
      MixAdd16Vector(out, in, samples, output.channels, gains);
    } else {
      MixAdd16Plain(out, in, samples, output.channels, gains);
    }
  } else {
    MixAdd8(static_cast<uint8_t*>(buffer), static_cast<const uint8_t*>(data), samples,
            output.channels, gains);
  }
  return 0;
}

int MixAdd(const EWaveFormat& output, void* buffer, const void* data, const float volume[2],
           uint32_t frames) {
  const int32_t gains[2] = {GainFromVolume(volume[0]), GainFromVolume(volume[1])};
  return MixAddGains(output, buffer, data, gains, frames);
}

int ChangeGain(const EWaveFormat& output, void* buffer, const void* data, const float newVolume[2],
               const float oldVolume[2], uint32_t frames) {
  if (!IsMixableWaveFormat(output)) return kWaveBadFormat;
  const int32_t newGains[2] = {GainFromVolume(newVolume[0]), GainFromVolume(newVolume[1])};
  const int32_t oldGains[2] = {GainFromVolume(oldVolume[0]), GainFromVolume(oldVolume[1])};
  if (newGains[0] == oldGains[0] && newGains[1] == oldGains[1]) return 0;
  const int32_t difference[2] = {newGains[0] - oldGains[0], newGains[1] - oldGains[1]};
  auto exact = [](int32_t gain) {
    return GainFromVolume(static_cast<float>(gain) / kUnityGain) == gain;
  };
  if (exact(difference[0]) && exact(difference[1])) {
    return MixAddGains(output, buffer, data, difference, frames);
  }
  const int32_t removed[2] = {-oldGains[0], -oldGains[1]};
  MixAddGains(output, buffer, data, removed, frames);
  return MixAddGains(output, buffer, data, newGains, frames);
}

}  // namespace wave_kernel
