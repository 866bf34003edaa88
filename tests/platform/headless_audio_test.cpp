// The headless null sound device: buffers are taken in real time on the
// backend's clock and reported in order, an idle device does not make up
// for lost time, and the capture writes exactly what was played.
#include "platform/headless/headless_audio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
namespace {

// One completion report: the buffer the device finished and the clock time it gave; the defaulted
// equality lets a test compare whole lists of reports.
struct Notice {
  AudioBuffer* buffer;
  uint32_t nowMs;
  bool operator==(const Notice&) const = default;
};

class NullDeviceTest : public testing::Test {
 protected:
  // Completion callback handed to the stream with the fixture as context; it appends under mutex_
  // because Notices reads the same vector.
  static void OnDone(void* self, AudioBuffer* buffer, uint32_t nowMs) {
    auto* test = static_cast<NullDeviceTest*>(self);
    std::lock_guard<std::mutex> hold(test->mutex_);
    test->notices_.push_back({buffer, nowMs});
  }

  std::unique_ptr<AudioStream> Open(const AudioFormat& format) {
    std::string error;
    auto stream = output_.Open(format, &NullDeviceTest::OnDone, this, &error);
    EXPECT_NE(stream, nullptr) << error;
    return stream;
  }

  // Moves the clock and lets the device take what is due.
  void Advance(uint32_t ms) {
    // The clock moves before the pump, so PumpAll sees the new time; pumping first would take
    // nothing for this step.
    clock_.Advance(ms);
    output_.PumpAll();
  }

  std::vector<Notice> Notices() {
    std::lock_guard<std::mutex> hold(mutex_);
    return notices_;
  }

  // Starts at 1000 ms, so report times read as 1000 plus elapsed time: the first 100 ms buffer
  // finishes at 1100.
  VirtualClock clock_{1000};
  HeadlessAudioOutput output_{clock_};
  std::mutex mutex_;
  std::vector<Notice> notices_;
};

TEST_F(NullDeviceTest, TakesBuffersInRealTimeAndReportsThemInOrder) {
  auto stream = Open({});
  // 16-bit stereo is 4 bytes a frame, so 4410 frames are 100 ms at 44 100 Hz.
  std::vector<uint8_t> a(4410 * 4), b(4410 * 4);  // 100 ms each
  AudioBuffer first{a.data(), static_cast<uint32_t>(a.size())};
  AudioBuffer second{b.data(), static_cast<uint32_t>(b.size())};
  stream->Write(&first);
  stream->Write(&second);

  Advance(99);
  EXPECT_TRUE(Notices().empty());
  Advance(1);
  EXPECT_EQ(Notices(), (std::vector<Notice>{{&first, 1100}}));
  // The second buffer is due at 1200, yet its report carries 1250: the time is the clock's at the
  // pump that took it.
  Advance(150);
  EXPECT_EQ(Notices(), (std::vector<Notice>{{&first, 1100}, {&second, 1250}}));

  // Idle since 1250: a buffer written now plays from now.
  std::vector<uint8_t> c(441 * 4);
  // 441 frames are 10 ms; played from 1250, not from 1200, so it completes at 1260 and not
  // earlier.
  AudioBuffer third{c.data(), static_cast<uint32_t>(c.size())};
  stream->Write(&third);
  Advance(9);
  EXPECT_EQ(Notices().size(), 2u);
  Advance(1);
  EXPECT_EQ(Notices().back(), (Notice{&third, 1260}));
}

TEST_F(NullDeviceTest, PausedDeviceTakesNothingAndResetReportsEverythingAtOnce) {
  // 8-bit mono at 22 050 Hz is one byte a frame, so 2205 bytes are 100 ms.
  auto stream = Open({.channels = 1, .sampleRate = 22050, .bitsPerSample = 8});
  std::vector<uint8_t> a(2205), b(2205);  // 100 ms each
  AudioBuffer first{a.data(), 2205};
  AudioBuffer second{b.data(), 2205};
  stream->Pause();
  stream->Write(&first);
  stream->Write(&second);
  Advance(500);
  EXPECT_TRUE(Notices().empty());
  // Play resumes at 1500, after 500 paused ms that took nothing, so the first buffer completes at
  // 1600.
  stream->Restart();
  Advance(99);
  EXPECT_TRUE(Notices().empty());
  Advance(1);
  EXPECT_EQ(Notices().size(), 1u);
  // Reset reports the unfinished second buffer at once, after the first and with the current time
  // 1600.
  stream->Reset();
  EXPECT_EQ(Notices(), (std::vector<Notice>{{&first, 1600}, {&second, 1600}}));
}

TEST_F(NullDeviceTest, RefusesFormatsItCannotPlay) {
  std::string error;
  // 24-bit samples are refused with a reason.
  EXPECT_EQ(output_.Open({.channels = 2, .sampleRate = 44100, .bitsPerSample = 24}, &OnDone, this,
                         &error),
            nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(output_.Open({.channels = 6}, &OnDone, this, &error), nullptr);
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// The canonical header of a 16-bit stereo 44 100 Hz file.
std::vector<uint8_t> WavHeader(uint32_t dataBytes) {
  std::vector<uint8_t> header;
  auto text = [&](const char* tag) { header.insert(header.end(), tag, tag + 4); };
  auto number = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) header.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  text("RIFF");
  // The RIFF size counts what follows this field: 4 for WAVE, 24 for the format chunk and 8 for
  // the data chunk header make 36, plus the samples.
  number(36 + dataBytes, 4);
  text("WAVE");
  text("fmt ");
  number(16, 4);
  number(1, 2);  // PCM
  number(2, 2);
  number(44100, 4);
  number(176400, 4);
  number(4, 2);
  number(16, 2);
  text("data");
  number(dataBytes, 4);
  return header;
}

TEST_F(NullDeviceTest, CaptureHoldsExactlyWhatWasPlayedAs16BitStereo) {
  const std::string path = testing::TempDir() + "halvo_null_device_capture.wav";
  std::string error;
  ASSERT_TRUE(output_.CaptureTo(path, &error)) << error;

  // A size of 0 still reserves the 44 header bytes; the real sizes are written over them at the
  // end.
  std::vector<uint8_t> expected = WavHeader(0);
  {
    auto stereo = Open({});
    std::vector<int16_t> samples(441 * 2 * 3);  // 30 ms
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 101 - 40000);
    AudioBuffer buffer{reinterpret_cast<uint8_t*>(samples.data()),
                       static_cast<uint32_t>(samples.size() * 2)};
    stereo->Write(&buffer);
    Advance(20);  // two thirds are played; the rest is never reached
    const auto* bytes = reinterpret_cast<const uint8_t*>(samples.data());
    // 20 ms at 44 100 Hz is 882 frames of 4 bytes, so only those 3528 bytes are expected in the
    // capture.
    expected.insert(expected.end(), bytes, bytes + 882 * 4);
  }
  {
    // 8-bit mono is widened into both channels.
    auto mono = Open({.channels = 1, .sampleRate = 44100, .bitsPerSample = 8});
    uint8_t samples[] = {0, 128, 255, 64};
    AudioBuffer buffer{samples, sizeof(samples)};
    mono->Write(&buffer);
    Advance(1);
    // Each unsigned 8-bit sample becomes (v − 128) × 256: 0 → −32768, 128 → 0, 255 → 32512, 64 →
    // −16384, written for both channels, low byte first.
    for (int16_t value : {-32768, 0, 32512, -16384}) {
      for (int channel = 0; channel < 2; ++channel) {
        expected.push_back(static_cast<uint8_t>(value & 0xFF));
        expected.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
      }
    }
  }
  // An empty path ends the capture, after which the file on disk is complete.
  ASSERT_TRUE(output_.CaptureTo("", &error));
  // The data size is 3528 + 4 frames × 4 bytes = 3544, everything past the 44-byte header.
  const std::vector<uint8_t> header = WavHeader(static_cast<uint32_t>(expected.size() - 44));
  std::copy(header.begin(), header.end(), expected.begin());
  EXPECT_EQ(ReadFile(path), expected);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace platform
