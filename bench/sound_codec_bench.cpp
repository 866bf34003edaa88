// The transform sound codec against libvorbis on a generated minute of
// stereo music (44.1 kHz): pads, bass, a lead with echo and drums, built
// from a fixed seed so every run codes the same piece.
//
// Ours is coded at the default quality with joint stereo (and at several
// qualities, joint and separate, for the table), Vorbis in its
// average-bit-rate mode at the bit rate of our joint-stereo default.
// Decoding speed of both is measured in the same run; at the end a
// markdown table of bit rates, signal-to-noise ratios and decoding speeds
// is printed.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "engine/core/file_object.h"
#include "engine/media/quvra_decode_context.h"
#include "engine/media/quvra_tables.h"
#include "engine/media/tuv_decoder.h"
#include "engine/media/tuv_encoder.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kRate = 44100;
// 2 646 000 frames per channel.
constexpr uint32_t kSeconds = 60;
constexpr uint32_t kFrames = kRate * kSeconds;

// A MIDI note number to an equal-tempered frequency, with 69 at 440 Hz; 60 gives about 261.6 Hz.
double NoteFrequency(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A piece of 30 bars at 120 beats a minute: I-V-vi-IV in C major.
std::vector<int16_t> MakeMusic() {
  // Both channels add up in doubles and are scaled to 16-bit only at the end.
  std::vector<double> left(kFrames, 0.0), right(kFrames, 0.0);
  // Drum noise and lead notes draw from this one generator in call order, so that order fixes the
  // piece.
  std::mt19937 random(20261215);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  // 22 050 frames a beat; a 4-beat bar is 88 200 frames, or 2 s, so 30 bars fill kSeconds.
  const double beat = kRate / 2.0;  // frames per beat
  // Triads as MIDI notes: C, G, A minor, F.
  const int chords[4][3] = {{60, 64, 67}, {55, 59, 62}, {57, 60, 64}, {53, 57, 60}};
  const int pentatonic[] = {72, 74, 76, 79, 81, 84};

  auto addTone = [&](double start, double length, double frequency, double level, double pan,
                     int harmonics, double attack, double decay) {
    // A tone sounds from start to start + length + decay, cut at kFrames. Its envelope rises
    // linearly over attack, and after length it falls with time constant decay / 5, reaching e^-5,
    // about 0.7%, at the end.
    const auto first = static_cast<uint32_t>(start);
    const uint32_t last = std::min<uint32_t>(kFrames, static_cast<uint32_t>(start + length + decay));
    for (uint32_t t = first; t < last; t++) {
      const double time = (t - start) / kRate;
      double envelope = std::min(1.0, (t - start) / attack);
      if (t - start > length) envelope *= std::exp(-(t - start - length) / (decay / 5.0));
      double v = 0.0;
      for (int h = 1; h <= harmonics; h++) {
        // Harmonics above 16 kHz are dropped; harmonic h has amplitude 1/h, and its phase wobbles
        // by ±0.2% at 5 Hz.
        if (frequency * h > 16000.0) break;
        v += std::sin(2 * kPi * frequency * h * time * (1.0 + 0.002 * std::sin(2 * kPi * 5 * time))) / h;
      }
      // Pan 0 is fully left and 1 fully right; the three pad notes sit at 0.3, 0.5 and 0.7.
      left[t] += v * level * envelope * (1.0 - pan);
      right[t] += v * level * envelope * pan;
    }
  };
  auto addDrum = [&](double start, int kind) {
    const auto first = static_cast<uint32_t>(start);
    // Kick 7000 frames, snare 6000, hi-hat 2000.
    const uint32_t length = kind == 0 ? 7000 : kind == 1 ? 6000 : 2000;
    double previous = 0.0;
    for (uint32_t t = first; t < std::min(kFrames, first + length); t++) {
      const double time = static_cast<double>(t - first) / kRate;
      double v = 0.0;
      if (kind == 0) {  // kick: a falling sine
        // The phase's derivative is 45 + 75 e^(-t / 0.03) Hz, so the pitch falls from 120 Hz
        // toward 45 Hz.
        v = std::sin(2 * kPi * (45 * time + 75 * 0.03 * (1 - std::exp(-time / 0.03)))) *
            std::exp(-time / 0.12);
      } else if (kind == 1) {  // snare: noise and a tone
        v = (0.7 * unit(random) + 0.4 * std::sin(2 * kPi * 185 * time)) * std::exp(-time / 0.07);
      } else {  // hi-hat: differenced noise
        const double n = unit(random);
        v = 0.6 * (n - previous) * std::exp(-time / 0.02);
        previous = n;
      }
      const double pan = kind == 2 ? 0.7 : 0.5;
      // Centred drums get 0.5 per side; the hi-hat leans right, at 0.3 left and 0.7 right.
      left[t] += 0.5 * v * (1.0 - pan) * 2;
      right[t] += 0.5 * v * pan * 2;
    }
  };

  for (int bar = 0; bar < 30; bar++) {
    const double barStart = bar * 4 * beat;
    const int* chord = chords[bar % 4];
    for (int i = 0; i < 3; i++) {
      // The pads last a bar minus 2000 frames plus 6000 of decay, so they overlap the next bar by
      // 4000 frames.
      addTone(barStart, 4 * beat - 2000, NoteFrequency(chord[i]), 0.06, 0.3 + 0.2 * i, 8, 4000, 6000);
    }
    for (int e = 0; e < 8; e++) {
      // Eighth notes two octaves below the chord root; C at 60 gives 36, about 65.4 Hz.
      addTone(barStart + e * beat / 2, beat / 2 - 3000, NoteFrequency(chord[0] - 24), 0.16, 0.5, 5,
              200, 2000);
    }
    // The lead and its echo start at bar 2, at 4 s.
    if (bar >= 2) {
      for (int b = 0; b < 4; b++) {
        const int note = pentatonic[random() % 6];
        const double start = barStart + b * beat;
        addTone(start, beat * 0.7, NoteFrequency(note), 0.09, 0.35, 3, 300, 3000);
        // An echo a dotted eighth later, on the other side.
        addTone(start + beat * 0.75, beat * 0.5, NoteFrequency(note), 0.035, 0.75, 3, 300, 3000);
      }
    }
    for (int b = 0; b < 4; b++) {
      // Kick on beats 1 and 3, snare on 2 and 4, hi-hat on every off-beat.
      addDrum(barStart + b * beat, b % 2 == 0 ? 0 : 1);
      addDrum(barStart + b * beat + beat / 2, 2);
    }
  }
  double peak = 0.0;
  for (uint32_t t = 0; t < kFrames; t++) peak = std::max({peak, std::fabs(left[t]), std::fabs(right[t])});
  // Interleaved as left, right.
  std::vector<int16_t> pcm(2 * kFrames);
  // Scales so the loudest sample of either channel lands at 0.8 × 32767, about 26 214.
  const double gain = 0.8 * 32767.0 / peak;
  for (uint32_t t = 0; t < kFrames; t++) {
    pcm[2 * t] = static_cast<int16_t>(std::lround(left[t] * gain));
    pcm[2 * t + 1] = static_cast<int16_t>(std::lround(right[t] * gain));
  }
  return pcm;
}

// 10 log10 of signal energy over error energy on the common length; a ratio of 1000 gives 30 dB,
// and zero error reports 999.
double SignalToNoise(const std::vector<int16_t>& original, const std::vector<int16_t>& decoded) {
  double signal = 0.0;
  double noise = 0.0;
  const size_t count = std::min(original.size(), decoded.size());
  for (size_t i = 0; i < count; i++) {
    const double d = static_cast<double>(original[i]) - decoded[i];
    signal += static_cast<double>(original[i]) * original[i];
    noise += d * d;
  }
  // Each missing sample adds 1e9, close to a full-scale sample squared (32767² ≈ 1.07e9); surplus
  // decoded samples are ignored.
  noise += static_cast<double>(original.size() - count) * 1e9;  // missing samples count loud
  return noise == 0.0 ? 999.0 : 10.0 * std::log10(signal / noise);
}

// --- ours -------------------------------------------------------------

size_t CodedBytes(const TUVEncodedSound& sound) {
  size_t bytes = 0;
  // Each record counts its coded bytes plus 8, the header size DecodeOurs copies, plus 16.
  for (const TUVRecord& record : sound.records) bytes += record.coded.size() + 8 + 16;
  return bytes;
}

// Record by record through the decoder, as the music player does.
bool DecodeOurs(const TUVEncodedSound& sound, std::vector<int16_t>* pcm) {
  TUVDecoder decoder;
  if (decoder.Initialize(sound.info) != 0) return false;
  // One context serves every record; each record's memory file is attached before decoding and
  // detached after, before the file goes out of scope.
  QUVRADecodeContext context(0x10000);
  // Sized for the whole stream; each record advances out by its frames times channels.
  pcm->resize(static_cast<size_t>(sound.info.totalSamples) * sound.info.channels);
  int16_t* out = pcm->data();
  for (const TUVRecord& record : sound.records) {
    EMemoryFile file;
    file.Open(const_cast<uint8_t*>(record.coded.data()), static_cast<uint32_t>(record.coded.size()));
    context.AttachInputFile(&file);
    TUVRecordHeader header{};
    std::memcpy(header.bytes, record.header, 8);
    if (decoder.DecodeSound(&context, header, out) != 0) return false;
    out += static_cast<size_t>(record.Frames()) * sound.info.channels;
    context.AttachInputFile(nullptr);
  }
  return true;
}

TUVEncodedSound EncodeOurs(const std::vector<int16_t>& pcm, int quality, bool joint) {
  // samples16 points into pcm, interleaved 16-bit stereo.
  TUVSoundSource source;
  source.channels = 2;
  source.samplesPerSecond = kRate;
  source.bitsPerSample = 16;
  source.frames = kFrames;
  source.samples16 = pcm.data();
  TUVEncodeOptions options;
  options.quality = quality;
  options.jointStereo = joint;
  TUVEncodedSound sound;
  // Aborts, since no benchmark can run without the coded sound.
  if (EncodeTUVSound(source, options, &sound) != 0) std::abort();
  return sound;
}

// --- Vorbis -------------------------------------------------------------

std::vector<uint8_t> EncodeVorbis(const std::vector<int16_t>& pcm, long bitRate) {
  vorbis_info info;
  vorbis_info_init(&info);
  // Nominal bit rate only, with max and min -1: libvorbisenc's average-bit-rate mode.
  if (vorbis_encode_init(&info, 2, kRate, -1, bitRate, -1) != 0) std::abort();
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);
  std::vector<uint8_t> out;
  auto writePage = [&](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  ogg_packet header, commentPacket, codebooks;
  // The three header packets come first and are flushed onto their own pages before any audio.
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentPacket);
  ogg_stream_packetin(&stream, &codebooks);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) writePage(page);

  constexpr uint32_t kStep = 4096;
  bool ended = false;
  for (uint32_t first = 0; !ended;) {
    // Feeds 4096 frames at a time, de-interleaved and scaled into [-1, 1).
    const uint32_t count = std::min(kStep, kFrames - first);
    if (count == 0) {
      // Once every frame is fed, count is 0 and writing 0 marks the end; the loop runs until a
      // page flagged end-of-stream comes out.
      vorbis_analysis_wrote(&dsp, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
      for (uint32_t t = 0; t < count; t++) {
        buffer[0][t] = pcm[2 * (first + t)] / 32768.0f;
        buffer[1][t] = pcm[2 * (first + t) + 1] / 32768.0f;
      }
      vorbis_analysis_wrote(&dsp, static_cast<int>(count));
      first += count;
    }
    // Blocks go through analysis and bit-rate management, then packets become pages.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          writePage(page);
          if (ogg_page_eos(&page)) ended = true;
        }
      }
    }
  }
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

struct MemoryStream {
  const std::vector<uint8_t>* bytes;
  size_t position;
};

// Behaves like fread: copies min(remaining, size × count) bytes and returns whole items, 0 at the
// end, which ends reading.
size_t ReadMemory(void* destination, size_t size, size_t count, void* source) {
  auto* stream = static_cast<MemoryStream*>(source);
  const size_t left = stream->bytes->size() - stream->position;
  const size_t n = std::min(left, size * count);
  std::memcpy(destination, stream->bytes->data() + stream->position, n);
  stream->position += n;
  return size > 0 ? n / size : 0;
}

bool DecodeVorbis(const std::vector<uint8_t>& bytes, std::vector<int16_t>* pcm) {
  MemoryStream stream{&bytes, 0};
  OggVorbis_File file;
  // Without seek, close or tell, vorbisfile reads the stream once from the front.
  const ov_callbacks callbacks{ReadMemory, nullptr, nullptr, nullptr};
  if (ov_open_callbacks(&stream, &file, nullptr, 0, callbacks) != 0) return false;
  // Room for every stereo frame plus 8192 spare samples, since the decoded length may differ;
  // trimmed to what was filled.
  pcm->resize(2 * static_cast<size_t>(kFrames) + 8192);
  size_t filled = 0;
  int section = 0;
  for (;;) {
    // Room in bytes; ov_read writes little-endian (0), 2-byte (2), signed (1) samples, at most 64
    // KiB per call.
    const size_t room = (pcm->size() - filled) * 2;
    if (room == 0) break;
    const long got = ov_read(&file, reinterpret_cast<char*>(pcm->data() + filled),
                             static_cast<int>(std::min<size_t>(room, 65536)), 0, 2, 1, &section);
    // End (0) and error (below 0) both stop; a short result still returns true and is scored by
    // SignalToNoise.
    if (got <= 0) break;
    filled += static_cast<size_t>(got) / 2;
  }
  ov_clear(&file);
  pcm->resize(filled);
  return true;
}

// --- the run --------------------------------------------------------------

struct Setup {
  std::vector<int16_t> music;
  TUVEncodedSound ours;          // default quality, joint stereo
  TUVEncodedSound oursSeparate;  // default quality, channels coded separately
  std::vector<uint8_t> vorbis;   // at the bit rate of ours
};

// Filled in main before any benchmark runs, so each benchmark only decodes.
Setup& TheSetup() {
  static Setup setup;
  return setup;
}

// Bytes to kbit/s over the whole piece: 960 000 bytes give 128.
double KilobitsPerSecond(size_t bytes) { return bytes * 8.0 / 1000.0 / kSeconds; }

void BM_DecodeOurs(benchmark::State& state) {
  const Setup& setup = TheSetup();
  // Argument 1 selects joint stereo, 0 separate channels.
  const TUVEncodedSound& sound = state.range(0) ? setup.ours : setup.oursSeparate;
  std::vector<int16_t> pcm;
  for (auto _ : state) {
    if (!DecodeOurs(sound, &pcm)) state.SkipWithError("a record did not decode");
    benchmark::DoNotOptimize(pcm.data());
  }
  // Seconds of audio decoded per second of run time: a 20 ms decode gives 3000 times real time.
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(kSeconds) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_DecodeVorbis(benchmark::State& state) {
  const Setup& setup = TheSetup();
  std::vector<int16_t> pcm;
  for (auto _ : state) {
    if (!DecodeVorbis(setup.vorbis, &pcm)) state.SkipWithError("the stream did not open");
    benchmark::DoNotOptimize(pcm.data());
  }
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(kSeconds) * state.iterations(), benchmark::Counter::kIsRate);
}

// Processor seconds of decoding per run, the best of a few (the machine
// may be shared, so wall time says less).
template <typename Decode>
double BestDecodeSeconds(Decode decode) {
  double best = 1e9;
  // Processor time from std::clock, the least of three runs.
  for (int run = 0; run < 3; run++) {
    const std::clock_t start = std::clock();
    decode();
    best = std::min(best, static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
  }
  return best;
}

void PrintTable(const Setup& setup) {
  std::printf("\n| codec | setting | kbit/s | SNR (dB) | decoding (× real time, processor time) |\n");
  std::printf("|---|---|---|---|---|\n");
  std::vector<int16_t> pcm;
  // Separate then joint, five qualities each; pcm keeps the last decode, which SignalToNoise then
  // scores.
  for (bool joint : {false, true}) {
    for (int quality : {20, 40, kTUVDefaultQuality, 80, 95}) {
      const TUVEncodedSound sound = EncodeOurs(setup.music, quality, joint);
      const double seconds = BestDecodeSeconds([&] { DecodeOurs(sound, &pcm); });
      std::printf("| ours%s | quality %d%s | %.1f | %.2f | %.0f |\n", joint ? " joint stereo" : "",
                  quality, quality == kTUVDefaultQuality ? " (default)" : "",
                  KilobitsPerSecond(CodedBytes(sound)), SignalToNoise(setup.music, pcm),
                  kSeconds / seconds);
    }
  }
  const double ourRate = KilobitsPerSecond(CodedBytes(setup.ours));
  // Vorbis at half and at the same rate as our joint-stereo default; the same rate reuses the
  // stream main already encoded.
  for (double factor : {0.5, 1.0}) {
    const long bitRate = std::lround(ourRate * 1000 * factor);
    const std::vector<uint8_t> vorbis =
        factor == 1.0 ? setup.vorbis : EncodeVorbis(setup.music, bitRate);
    const double seconds = BestDecodeSeconds([&] { DecodeVorbis(vorbis, &pcm); });
    std::printf("| libvorbis | average %ld bit/s | %.1f | %.2f | %.0f |\n", bitRate,
                KilobitsPerSecond(vorbis.size()), SignalToNoise(setup.music, pcm),
                kSeconds / seconds);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The tables are set up before any decoding.
  InitializeQUVRADecoderTables();
  Setup& setup = TheSetup();
  setup.music = MakeMusic();
  setup.ours = EncodeOurs(setup.music, kTUVDefaultQuality, true);
  setup.oursSeparate = EncodeOurs(setup.music, kTUVDefaultQuality, false);
  setup.vorbis =
      EncodeVorbis(setup.music, std::lround(KilobitsPerSecond(CodedBytes(setup.ours)) * 1000));

  benchmark::RegisterBenchmark("DecodeOurs/default_joint", BM_DecodeOurs)
      ->Arg(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("DecodeOurs/default_separate", BM_DecodeOurs)
      ->Arg(0)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("DecodeVorbis/same_rate", BM_DecodeVorbis)->Unit(benchmark::kMillisecond);
  // Runs after registration so command-line flags can filter or tune the three benchmarks; the
  // table prints after them whatever the filter.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTable(setup);
  return 0;
}
