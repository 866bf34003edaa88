/*
 * Writes PCM WAV files and feeds them from audio output. WavWriter writes a 44-byte header with
 * the sizes it knows so far, appends raw sample bytes, and rewrites the header in place on
 * UpdateHeader or Close. AudioCapture wraps a single writer in a mutex. It turns each incoming
 * stream of 8- or 16-bit mono or stereo into 16-bit stereo at 44100 Hz before appending.
 */
#include "platform/posix/wav_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// Little-endian, as the WAV format requires.
void Put16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
  Put16(at, value & 0xFFFF);
  Put16(at + 2, value >> 16);
}

// One sample of any stream format as a signed 16-bit value.
int16_t Sample16(const uint8_t* data, uint16_t bits, uint32_t index) {
  // 8-bit samples are unsigned and centred on 128: 0 gives -32768, 128 gives 0 and 255 gives
  // 32512.
  if (bits == 8) return static_cast<int16_t>((data[index] - 128) * 256);
  // Any other width is read as 16-bit little-endian.
  return static_cast<int16_t>(data[index * 2] | (data[index * 2 + 1] << 8));
}

}  // namespace

bool WavWriter::Open(const std::string& nativePath, uint32_t sampleRate, uint16_t channels,
                     uint16_t bitsPerSample, std::string* error) {
  // Closing first finalises the header of any file already open.
  Close();
  file_ = std::fopen(nativePath.c_str(), "wb");
  if (!file_) {
    if (error) *error = nativePath + ": " + std::strerror(errno);
    return false;
  }
  sampleRate_ = sampleRate;
  channels_ = channels;
  bitsPerSample_ = bitsPerSample;
  dataBytes_ = 0;
  // The header goes out with zero sizes and is corrected later by UpdateHeader or Close.
  WriteHeader();
  return true;
}

void WavWriter::WriteHeader() {
  // For 2 channels of 16 bits this is 2 * 16 / 8 = 4 bytes per frame.
  const uint32_t blockAlign = uint32_t{channels_} * bitsPerSample_ / 8;
  uint8_t header[44];
  std::memcpy(header, "RIFF", 4);
  // The RIFF size counts everything after its own 8 bytes: the 36 bytes of header that remain plus
  // the data.
  Put32(header + 4, 36 + dataBytes_);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  Put32(header + 16, 16);
  Put16(header + 20, 1);  // PCM
  Put16(header + 22, channels_);
  Put32(header + 24, sampleRate_);
  Put32(header + 28, sampleRate_ * blockAlign);
  Put16(header + 32, blockAlign);
  Put16(header + 34, bitsPerSample_);
  std::memcpy(header + 36, "data", 4);
  Put32(header + 40, dataBytes_);
  std::fwrite(header, 1, sizeof(header), file_);
}

void WavWriter::Append(const void* data, uint32_t bytes) {
  if (!file_ || bytes == 0) return;
  // The data chunk's size is a 32-bit count: a capture stops growing there.
  bytes = std::min(bytes, UINT32_MAX - 36 - dataBytes_);
  // Only the bytes fwrite actually wrote are counted, so the header matches the file even after a
  // short write.
  dataBytes_ += static_cast<uint32_t>(std::fwrite(data, 1, bytes, file_));
}

void WavWriter::UpdateHeader() {
  if (!file_) return;
  // The header is rewritten at the front, and the position then returns to the end so later
  // appends continue after the data.
  std::fseek(file_, 0, SEEK_SET);
  WriteHeader();
  std::fseek(file_, 0, SEEK_END);
  std::fflush(file_);
}

void WavWriter::Close() {
  if (!file_) return;
  UpdateHeader();
  std::fclose(file_);
  file_ = nullptr;
}

bool AudioCapture::Start(const std::string& nativePath, std::string* error) {
  std::lock_guard<std::mutex> hold(mutex_);
  writer_.Close();
  // The rate warning is given once per capture.
  rateWarned_ = false;
  if (nativePath.empty()) return true;
  return writer_.Open(nativePath, kSampleRate, 2, 16, error);
}

void AudioCapture::Stop() {
  std::lock_guard<std::mutex> hold(mutex_);
  writer_.Close();
}

bool AudioCapture::IsActive() {
  std::lock_guard<std::mutex> hold(mutex_);
  return writer_.IsOpen();
}

void AudioCapture::Write(const AudioFormat& format, const uint8_t* data, uint32_t bytes) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (!writer_.IsOpen() || bytes == 0) return;
  if (format.sampleRate != kSampleRate) {
    if (!rateWarned_) {
      std::fprintf(stderr, "halvo: sound at %u Hz is not captured (the capture is %u Hz)\n",
                   format.sampleRate, kSampleRate);
      rateWarned_ = true;
    }
    return;
  }
  if (format.channels == 2 && format.bitsPerSample == 16) {
    // A trailing partial frame is dropped: 10 bytes write 8.
    writer_.Append(data, bytes - bytes % 4);
    return;
  }
  const uint32_t frames = bytes / format.BlockAlign();
  // Conversion goes in chunks of 1024 frames, each filling at most the 4096-byte buffer.
  uint8_t wide[1024 * 4];
  for (uint32_t first = 0; first < frames; first += 1024) {
    const uint32_t count = std::min<uint32_t>(1024, frames - first);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t sample = (first + i) * format.channels;
      const int16_t left = Sample16(data, format.bitsPerSample, sample);
      // A mono sample is copied to both channels.
      const int16_t right =
          format.channels == 2 ? Sample16(data, format.bitsPerSample, sample + 1) : left;
      Put16(wide + i * 4, static_cast<uint16_t>(left));
      Put16(wide + i * 4 + 2, static_cast<uint16_t>(right));
    }
    writer_.Append(wide, count * 4);
  }
}

void AudioCapture::Flush() {
  std::lock_guard<std::mutex> hold(mutex_);
  writer_.UpdateHeader();
}

}  // namespace platform
