// Conversion of a source's PCM into the output format. Unless the formats
// match, frames go through 16-bit stereo at the source's rate, change rate
// (stepping up by a power of two, averaging down by one, or interpolating
// at any other ratio) and are then written in the output format.
#include <algorithm>
#include <cstring>

#include "engine/sound/wave_kernels.h"

namespace wave_kernel {
namespace {

struct Frame {
  int32_t left;
  int32_t right;
};

// The upsampler's floored step can overshoot when the difference is negative: (−5 >> 2) = −2, and
// 3 × −2 = −6 passes −5, which next to −32768 would leave the 16-bit range.
int32_t Clamp16(int32_t value) { return std::clamp<int32_t>(value, -32768, 32767); }

// 8-bit samples are unsigned around 128 and are scaled by 256, so 0 gives −32768, 128 gives 0 and
// 255 gives 32512; a mono source gives the same value on both sides.
template <int Channels, int Bits>
struct Reader {
  const uint8_t* data;
  Frame operator()(uint32_t index) const {
    if constexpr (Bits == 8) {
      const uint8_t* at = data + size_t{index} * Channels;
      const int32_t left = (at[0] - 128) * 256;
      return {left, Channels == 2 ? (at[1] - 128) * 256 : left};
    } else {
      int16_t samples[Channels];
      std::memcpy(samples, data + size_t{index} * Channels * 2, sizeof(samples));
      return {samples[0], samples[Channels - 1]};
    }
  }
};

template <int Channels, int Bits>
struct Writer {
  uint8_t* data;
  void operator()(uint32_t index, Frame frame) const {
    if constexpr (Bits == 16 && Channels == 2) {
      const int16_t samples[2] = {static_cast<int16_t>(frame.left),
                                  static_cast<int16_t>(frame.right)};
      std::memcpy(data + size_t{index} * 4, samples, 4);
    } else if constexpr (Bits == 16) {
      // Mono takes the floored mean of both sides, e.g. 3 and −4 give −1.
      const auto sample = static_cast<int16_t>((frame.left + frame.right) >> 1);
      std::memcpy(data + size_t{index} * 2, &sample, 2);
    } else if constexpr (Channels == 2) {
      data[size_t{index} * 2] = static_cast<uint8_t>((frame.left >> 8) + 128);
      data[size_t{index} * 2 + 1] = static_cast<uint8_t>((frame.right >> 8) + 128);
    } else {
      // Kept as the mixer has always narrowed to 8-bit mono.
      data[index] = static_cast<uint8_t>(((frame.left + frame.right) >> 17) + 128);
    }
  }
};

// log2 of ratio when it is 2, 4, 8, ...; otherwise 0.
int PowerOfTwo(uint32_t ratio) {
  // E.g. 6 gives 0 because 6 & 5 = 4, and 8 gives 3.
  if (ratio < 2 || (ratio & (ratio - 1)) != 0) return 0;
  int shift = 0;
  while ((1u << shift) != ratio) ++shift;
  return shift;
}

// Writes exactly outputFrames frames and reads only frames below SourceFramesFor(outputFrames),
// which each path keeps by its bounds.
template <class Read, class Write>
void ConvertFrames(Read read, Write write, uint32_t sourceRate, uint32_t outputRate,
                   uint32_t outputFrames) {
  const uint32_t sourceFrames = SourceFramesFor(outputFrames, sourceRate, outputRate);
  if (sourceRate == outputRate) {
    for (uint32_t j = 0; j < outputFrames; ++j) write(j, read(j));
    return;
  }
  // Exact power-of-two ratios take the cheaper paths: 11025 → 44100 gives up = 2, 44100 → 22050
  // gives down = 1, and 22050 → 32000 leaves both at 0 for interpolation.
  const int up = outputRate % sourceRate == 0 ? PowerOfTwo(outputRate / sourceRate) : 0;
  const int down = sourceRate % outputRate == 0 ? PowerOfTwo(sourceRate / outputRate) : 0;
  if (up > 0) {
    // Each source frame, then steps towards the next; after the last
    // source frame the last one repeats.
    const uint32_t phases = 1u << up;
    // For up = 2 with current 100 and next 200 the step is 25, giving 100, 125, 150 and 175; the j
    // bound can stop partway through the last source frame.
    for (uint32_t i = 0, j = 0; j < outputFrames; ++i) {
      const Frame current = read(i);
      const Frame next = i + 1 < sourceFrames ? read(i + 1) : current;
      const int32_t stepLeft = (next.left - current.left) >> up;
      const int32_t stepRight = (next.right - current.right) >> up;
      for (uint32_t f = 0; f < phases && j < outputFrames; ++f, ++j) {
        write(j, {Clamp16(current.left + static_cast<int32_t>(f) * stepLeft),
                  Clamp16(current.right + static_cast<int32_t>(f) * stepRight)});
      }
    }
  } else if (down > 0) {
    // Each output frame is the floored mean of span consecutive source frames, e.g. 100 and 201 at
    // down = 1 give 150; outputFrames × span equals sourceFrames here.
    const uint32_t span = 1u << down;
    for (uint32_t j = 0; j < outputFrames; ++j) {
      int32_t left = 0;
      int32_t right = 0;
      for (uint32_t t = 0; t < span; ++t) {
        const Frame frame = read(j * span + t);
        left += frame.left;
        right += frame.right;
      }
      write(j, {left >> down, right >> down});
    }
  } else {
    // The 16.16 step comes from the rounded-up sourceFrames, not from the rates: 320 frames at
    // 22050 → 32000 read 221 source frames, so step = 221 × 65536 / 320 = 45260, and i never
    // reaches 221.
    const uint64_t step = (uint64_t{sourceFrames} << 16) / outputFrames;
    for (uint32_t j = 0; j < outputFrames; ++j) {
      const uint64_t position = j * step;
      const auto i = static_cast<uint32_t>(position >> 16);
      const auto fraction = static_cast<uint32_t>(position & 0xFFFF);
      const Frame current = read(i);
      if (fraction == 0) {
        write(j, current);
        continue;
      }
      // Between the last source frame and the one after it (which was not
      // read) the last one holds.
      const Frame next = i + 1 < sourceFrames ? read(i + 1) : current;
      // A 12-bit weight keeps t × difference within int32 (4095 × 65535 < 2^31); fraction 0x8000
      // gives t = 2048, so 1000 → 2000 yields 1500.
      const auto t = static_cast<int32_t>(fraction >> 4);
      write(j, {current.left + ((t * (next.left - current.left)) >> 12),
                current.right + ((t * (next.right - current.right)) >> 12)});
    }
  }
}

template <int Channels, int Bits>
void ConvertFrom(const EWaveFormat& output, uint8_t* destination, const EWaveFormat& source,
                 const uint8_t* sourceData, uint32_t outputFrames) {
  const Reader<Channels, Bits> read{sourceData};
  const uint32_t from = source.samplesPerSec;
  const uint32_t to = output.samplesPerSec;
  if (output.bitsPerSample == 16) {
    if (output.channels == 2) {
      ConvertFrames(read, Writer<2, 16>{destination}, from, to, outputFrames);
    } else {
      ConvertFrames(read, Writer<1, 16>{destination}, from, to, outputFrames);
    }
  } else if (output.channels == 2) {
    ConvertFrames(read, Writer<2, 8>{destination}, from, to, outputFrames);
  } else {
    ConvertFrames(read, Writer<1, 8>{destination}, from, to, outputFrames);
  }
}

}  // namespace

// Rounded up so the last output position always has a source frame under it: 320 frames at 22050 →
// 32000 need 220.5, read as 221.
uint32_t SourceFramesFor(uint32_t outputFrames, uint32_t sourceRate, uint32_t outputRate) {
  if (outputFrames == 0 || outputRate == 0) return 0;
  const uint64_t frames = (uint64_t{outputFrames} * sourceRate + outputRate - 1) / outputRate;
  return static_cast<uint32_t>(std::clamp<uint64_t>(frames, 1, UINT32_MAX));
}

// Rounded down: 221 frames at 22050 → 32000 give 320, and 1 frame at 44100 → 11025 gives 0, which
// is raised to 1.
uint32_t OutputFramesFrom(uint32_t sourceFrames, uint32_t sourceRate, uint32_t outputRate) {
  if (sourceFrames == 0 || sourceRate == 0) return 0;
  const uint64_t frames = uint64_t{sourceFrames} * outputRate / sourceRate;
  return static_cast<uint32_t>(std::clamp<uint64_t>(frames, 1, UINT32_MAX));
}

int Silence(const EWaveFormat& format, void* buffer, uint32_t frames) {
  if (!IsMixableWaveFormat(format)) return kWaveBadFormat;
  std::memset(buffer, format.bitsPerSample == 8 ? 128 : 0, size_t{frames} * FrameBytes(format));
  return 0;
}

// Identical formats are copied byte for byte; any difference, even of rate alone, goes frame by
// frame through Reader and Writer. sourceData must hold SourceFramesFor(outputFrames) source
// frames and destination outputFrames output frames.
int Convert(const EWaveFormat& output, void* destination, const EWaveFormat& source,
            const void* sourceData, uint32_t outputFrames) {
  if (!IsMixableWaveFormat(output) || !IsMixableWaveFormat(source)) return kWaveBadFormat;
  auto* out = static_cast<uint8_t*>(destination);
  const auto* in = static_cast<const uint8_t*>(sourceData);
  if (source.channels == output.channels && source.bitsPerSample == output.bitsPerSample &&
      source.samplesPerSec == output.samplesPerSec) {
    std::memcpy(out, in, size_t{outputFrames} * FrameBytes(output));
    return 0;
  }
  if (source.bitsPerSample == 16) {
    if (source.channels == 2) {
      ConvertFrom<2, 16>(output, out, source, in, outputFrames);
    } else {
      ConvertFrom<1, 16>(output, out, source, in, outputFrames);
    }
  } else if (source.channels == 2) {
    ConvertFrom<2, 8>(output, out, source, in, outputFrames);
  } else {
    ConvertFrom<1, 8>(output, out, source, in, outputFrames);
  }
  return 0;
}

}  // namespace wave_kernel
