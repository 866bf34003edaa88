// halvo-pack sound encode: any sound file the platform's reader knows,
// coded losslessly or with the transform codec into a music file, with
// description tags and the loop's rewind point.
#include <string>
#include <vector>

#include "engine/core/file_object.h"
#include "engine/media/qvi_tag_info.h"
#include "engine/media/tuv_decoder.h"
#include "engine/media/tuv_encoder.h"
#include "pack_args.h"
#include "pack_commands.h"
#include "pack_files.h"
#include "platform/sound_file.h"
#include "sound_resample.h"
#include "tag_arguments.h"

namespace pack {
namespace {

// The second field marks options that take a value, as in --codec lossless; the rest are plain
// flags.
const std::vector<OptionRule> kEncodeOptions = {
    {"codec", true},         {"quality", true}, {"joint-stereo", false}, {"separate-channels", false},
    {"arch", true},
    {"subband-degree", true}, {"chunk", true},  {"key-interval", true},  {"rewind", true},
    {"rate", true},          {"tag", true},
};
// These options only shape the transform codec, and ReadSettings refuses them alongside --codec
// lossless.
const std::vector<std::string> kTransformOnly = {"quality", "joint-stereo", "separate-channels",
                                                 "arch", "subband-degree"};
// The name of the description tag that carries the rewind frame.
constexpr const char16_t* kRewindTagName = u"rewind-point";
constexpr uint32_t kLargestRate = 384000;

// A decimal number from lowest to highest; false when the text is not one.
bool ReadNumber(const std::string& text, uint64_t lowest, uint64_t highest, uint64_t* value) {
  // Only bare digits pass, so signs, blanks and empty text are refused. The 10-digit limit keeps
  // stoull within range, and "0042" reads as 42.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  *value = std::stoull(text);
  return *value >= lowest && *value <= highest;
}

// Owns its tags and deletes them when destroyed. Copying is deleted so that no tag is deleted
// twice.
struct EncodeSettings {
  TUVEncodeOptions options;
  uint32_t rate = 0;  // 0: keep the file's rate
  bool hasRewind = false;
  uint32_t rewind = 0;
  std::vector<QVITag*> tags;

  EncodeSettings() = default;
  EncodeSettings(const EncodeSettings&) = delete;
  EncodeSettings& operator=(const EncodeSettings&) = delete;
  ~EncodeSettings() {
    for (QVITag* tag : tags) delete tag;
  }
};

// Each value falls back to its default when the option is absent.
std::string ReadTransformSettings(const PackArgs& parsed, TUVEncodeOptions* options) {
  uint64_t value = 0;
  if (!ReadNumber(parsed.Value("quality", std::to_string(kTUVDefaultQuality)), 1, 100, &value)) {
    return "--quality takes 1 to 100";
  }
  options->quality = static_cast<int>(value);
  // Stereo is coded jointly unless asked otherwise: smaller, and quicker to
  // decode. --joint-stereo stays accepted for the scripts that name it.
  if (parsed.Has("joint-stereo") && parsed.Has("separate-channels")) {
    return "--joint-stereo and --separate-channels exclude each other";
  }
  // Joint coding stays on unless --separate-channels is given, so --joint-stereo alone changes
  // nothing.
  options->jointStereo = !parsed.Has("separate-channels");
  const std::string arch = parsed.Value("arch", "huffman");
  if (arch == "gamma") {
    options->architecture = kQVIArchGamma;
  } else if (arch == "huffman") {
    options->architecture = kQVIArchHuffman;
  } else if (arch == "arith") {
    options->architecture = kQVIArchArithmetic;
  } else {
    return "--arch takes gamma, huffman or arith";
  }
  if (!ReadNumber(parsed.Value("subband-degree", std::to_string(kTUVDefaultSubbandDegree)), 8, 12,
                  &value)) {
    return "--subband-degree takes 8 to 12";
  }
  options->subbandDegree = static_cast<uint32_t>(value);
  return "";
}

// Empty string when the options are valid.
std::string ReadSettings(const PackArgs& parsed, EncodeSettings* settings) {
  // The codec is checked first because lossless refuses the transform-only options. The rewind tag
  // is built last, after the user's tags.
  TUVEncodeOptions& options = settings->options;
  const std::string codec = parsed.Value("codec", "transform");
  if (codec == "lossless") {
    options.codec = TUVCodec::kLossless;
    for (const std::string& name : kTransformOnly) {
      if (parsed.Has(name)) return "--" + name + " does not go with --codec lossless";
    }
  } else if (codec == "transform") {
    options.codec = TUVCodec::kTransform;
    if (std::string problem = ReadTransformSettings(parsed, &options); !problem.empty()) {
      return problem;
    }
  } else {
    return "--codec takes lossless or transform";
  }
  uint64_t value = 0;
  if (!ReadNumber(parsed.Value("chunk", std::to_string(kTUVDefaultChunkFrames)), 1,
                  kTUVMaxRecordFrames, &value)) {
    return "--chunk takes a number of frames from 1 to " + std::to_string(kTUVMaxRecordFrames);
  }
  options.chunkFrames = static_cast<uint32_t>(value);
  // Passing --key-interval 1 is accepted, as is any value up to 65536.
  if (!ReadNumber(parsed.Value("key-interval", std::to_string(kTUVDefaultKeyInterval)), 1, 65536,
                  &value)) {
    return "--key-interval takes 1 to 65536";
  }
  options.keyInterval = static_cast<uint32_t>(value);
  if (parsed.Has("rate")) {
    if (!ReadNumber(parsed.Value("rate"), 1000, kLargestRate, &value)) {
      return "--rate takes 1000 to 384000";
    }
    settings->rate = static_cast<uint32_t>(value);
  }
  if (parsed.Has("rewind")) {
    if (!ReadNumber(parsed.Value("rewind"), 0, 0x7FFFFFFF, &value)) {
      return "--rewind takes a frame number";
    }
    settings->hasRewind = true;
    settings->rewind = static_cast<uint32_t>(value);
    // The rewind frame is also handed to the encoder as its forced key frame.
    options.forcedKeyFrame = static_cast<int64_t>(value);
  }
  for (const std::string& tagArgument : parsed.Values("tag")) {
    const char* error = nullptr;
    QVITag* tag = ParseTagArgument(tagArgument, &error);
    // The reason set by ParseTagArgument is returned unchanged.
    if (!tag) return error;
    // A hand-written rewind-point tag together with --rewind would give two rewind tags, so the
    // pair is refused.
    if (settings->hasRewind && tag->name == kRewindTagName) {
      delete tag;
      return "--rewind and --tag rewind-point=... exclude each other";
    }
    settings->tags.push_back(tag);
  }
  // The tag's value is the decimal frame number, so --rewind 44100 adds rewind-point=44100.
  if (settings->hasRewind) {
    auto* tag = new QVITag;
    tag->name = EWideString(kRewindTagName);
    tag->value = TextArgument(std::to_string(settings->rewind));
    settings->tags.push_back(tag);
  }
  return "";
}

}  // namespace

// Parses and checks every option before touching the input. It then reads, optionally resamples,
// codes and writes the music file, and each failure returns kExitRefused.
int RunSoundEncode(const std::vector<std::string>& args) {
  PackArgs parsed;
  if (!parsed.Parse(args, kEncodeOptions)) return Usage(parsed.Error());
  if (parsed.Positional().size() != 2) return Usage("sound encode needs IN and OUT");
  EncodeSettings settings;
  if (std::string problem = ReadSettings(parsed, &settings); !problem.empty()) {
    return Usage(problem);
  }
  const std::string& input = parsed.Positional()[0];
  const std::string& output = parsed.Positional()[1];

  platform::SoundFileData data;
  if (std::string problem = InputFileProblem(input); !problem.empty()) {
    PrintError("cannot read " + input + ": " + problem);
    return kExitRefused;
  }
  if (std::string error = platform::ReadSoundFile(input, &data); !error.empty()) {
    PrintError(input + ": " + error);
    return kExitRefused;
  }
  if (data.channels > 2) {
    PrintError(input + ": only mono and stereo sounds can be coded");
    return kExitRefused;
  }
  // Resampled output is 16-bit, so eightBit is cleared and lossless coding then keeps 16 bits.
  if (settings.rate != 0 && settings.rate != data.sampleRate) {
    data.samples = ResampleSound(data.samples, data.channels, data.sampleRate, settings.rate);
    data.sampleRate = settings.rate;
    data.eightBit = false;
  }
  // This check follows resampling because the frame count can round to zero. For example, 1 frame
  // taken from 384000 down to 1000 gives round(1000 / 384000) = 0.
  if (data.Frames() == 0) {
    PrintError(input + ": the sound has no frames");
    return kExitRefused;
  }
  // The rewind frame is compared with the frame count after any resampling.
  if (settings.hasRewind && settings.rewind >= data.Frames()) {
    PrintError("--rewind " + std::to_string(settings.rewind) + " lies beyond the sound's " +
               std::to_string(data.Frames()) + " frames");
    return kExitRefused;
  }

  // 8-bit files stay 8-bit when coded losslessly.
  std::vector<uint8_t> eightBit;
  TUVSoundSource source;
  source.channels = data.channels;
  source.samplesPerSecond = data.sampleRate;
  source.frames = data.Frames();
  // Each 16-bit sample maps back to an unsigned byte: -32768 becomes 0, 0 becomes 128 and 32767
  // becomes 255.
  if (data.eightBit && settings.options.codec == TUVCodec::kLossless) {
    eightBit.reserve(data.samples.size());
    for (int16_t sample : data.samples) eightBit.push_back(static_cast<uint8_t>((sample >> 8) + 128));
    source.bitsPerSample = 8;
    source.samples8 = eightBit.data();
  } else {
    source.bitsPerSample = 16;
    source.samples16 = data.samples.data();
  }
  TUVEncodedSound sound;
  if (EncodeTUVSound(source, settings.options, &sound) != 0) {
    PrintError(input + ": the sound cannot be coded with these options");
    return kExitRefused;
  }

  EWideString description;
  // Without tags, no description is composed and a null description is written.
  if (!settings.tags.empty()) {
    description =
        ComposeQVIDescription(settings.tags.data(), static_cast<int32_t>(settings.tags.size()));
  }
  // The buffer size is an estimate: 4096 bytes plus each record's coded size and 32 bytes per
  // record.
  size_t coded = 4096;
  for (const TUVRecord& record : sound.records) coded += record.coded.size() + 32;
  EMemoryFile memory;
  // The size check comes before the cast to 32 bits. Any failure in creating, writing or saving
  // gives the same message.
  if (coded >= 0xFFFFFFFFu || memory.Create(static_cast<uint32_t>(coded)) != 0 ||
      WriteTUVSoundFile(&memory, sound, settings.tags.empty() ? nullptr : &description, nullptr) !=
          0 ||
      !WriteWholeFile(output, memory.GetData(), memory.GetLength())) {
    PrintError("cannot write " + output);
    return kExitRefused;
  }
  return kExitOk;
}

}  // namespace pack
