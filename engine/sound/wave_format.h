#pragma once
// The PCM wave-format record that devices are opened with and that every
// sound source describes its samples by.
#include <cstdint>

inline constexpr uint16_t kWaveFormatPcm = 1;

struct EWaveFormat {
  uint16_t formatTag = kWaveFormatPcm;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;  // bytes per frame
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 0;  // bytes that follow the record (none for PCM)
};

inline EWaveFormat MakePcmWaveFormat(uint32_t samplesPerSec, uint16_t channels,
                                     uint16_t bitsPerSample) {
  EWaveFormat format;
  format.channels = channels;
  format.samplesPerSec = samplesPerSec;
  format.bitsPerSample = bitsPerSample;
  format.blockAlign = static_cast<uint16_t>(channels * bitsPerSample / 8);
  format.avgBytesPerSec = samplesPerSec * format.blockAlign;
  return format;
}

// The sample kernels take 1 or 2 channels of 8 or 16 bits at a nonzero rate.
inline bool IsMixableWaveFormat(const EWaveFormat& format) {
  return (format.channels == 1 || format.channels == 2) &&
         (format.bitsPerSample == 8 || format.bitsPerSample == 16) && format.samplesPerSec != 0;
}
