#pragma once
// The sample kernels of the mixer: silence, conversion of a source's PCM
// into the output format, adding with a gain, and changing the gain of
// sound already mixed. 8-bit samples are unsigned (silence 128), 16-bit
// samples signed (silence 0). Every kernel accepts only 1 or 2 channels of
// 8 or 16 bits and otherwise returns kWaveBadFormat; 0 is success.
#include <cstdint>

#include "engine/sound/wave_format.h"

namespace wave_kernel {

inline constexpr int kWaveBadFormat = 3;
inline constexpr int32_t kUnityGain = 65536;  // 1.0 in 16.16 fixed point

// A volume as a 16.16 gain: the magnitude rounded to 4 significant bits
// (half up), at most 1.0, the sign kept. 0.3 gives 20 480 (0.3125).
int32_t GainFromVolume(float volume);

inline uint32_t FrameBytes(const EWaveFormat& format) {
  return uint32_t{format.channels} * format.bitsPerSample / 8;
}
// Source frames read for outputFrames output frames: rounded up, at least
// 1 when outputFrames > 0.
uint32_t SourceFramesFor(uint32_t outputFrames, uint32_t sourceRate, uint32_t outputRate);
// Output frames that sourceFrames source frames give: rounded down, at
// least 1 when sourceFrames > 0.
uint32_t OutputFramesFrom(uint32_t sourceFrames, uint32_t sourceRate, uint32_t outputRate);

int Silence(const EWaveFormat& format, void* buffer, uint32_t frames);

// Produces exactly outputFrames frames of the output format from the
// source's PCM, reading SourceFramesFor(outputFrames) source frames.
int Convert(const EWaveFormat& output, void* destination, const EWaveFormat& source,
            const void* sourceData, uint32_t outputFrames);

// Adds data (already in the output format) into buffer with the gains of a
// volume pair (left, right; mono uses the left one).
int MixAdd(const EWaveFormat& output, void* buffer, const void* data, const float volume[2],
           uint32_t frames);
int MixAddGains(const EWaveFormat& output, void* buffer, const void* data, const int32_t gains[2],
                uint32_t frames);

// Turns data that was mixed into buffer with oldVolume into data mixed with
// newVolume.
int ChangeGain(const EWaveFormat& output, void* buffer, const void* data, const float newVolume[2],
               const float oldVolume[2], uint32_t frames);

// The two ways of adding 16-bit samples, with the same results: one sample
// at a time, or several at once with vector instructions. MixAdd takes the
// vector way when the enabled processor set has MMX.
void MixAdd16Plain(int16_t* buffer, const int16_t* data, uint32_t samples, int channels,
                   const int32_t gains[2]);
void MixAdd16Vector(int16_t* buffer, const int16_t* data, uint32_t samples, int channels,
                    const int32_t gains[2]);

}  // namespace wave_kernel
