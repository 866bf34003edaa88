// halvo-pack sound decode: a music file decoded record by record through
// the game's decoder, written as a WAV file of the file's own sample width.
#include "sound_decode.h"

#include "engine/core/file_object.h"
#include "engine/media/quvra_decode_context.h"
#include "engine/media/quvra_tables.h"
#include "engine/media/tuv_decoder.h"
#include "pack_args.h"
#include "pack_commands.h"
#include "pack_files.h"
#include "platform/posix/wav_writer.h"

namespace pack {
namespace {

// The player's decoding buffer.
constexpr uint32_t kContextBuffer = 0x10000;
// Each sound-stream record starts with this many header bytes, which are read into a
// TUVRecordHeader ahead of the coded payload.
constexpr uint32_t kRecordHeaderBytes = 8;

}  // namespace

// Reads the whole file through an in-memory stream, descends into each sound-stream record in
// turn, and decodes each payload onto the end of sound->pcm using the frame count from that
// record's header. Any returned reason may leave sound partly filled.
std::string DecodeSoundFile(const std::vector<uint8_t>& file, DecodedSound* sound) {
  EMemoryFile memory;
  // The memory file is opened over the vector's own bytes, so file must stay alive while memory
  // and qvi are in use.
  memory.Open(const_cast<uint8_t*>(file.data()), static_cast<uint32_t>(file.size()));
  QVIFile qvi;
  const int opened = qvi.Open(&memory, kQVIOpenStream);
  if (opened != QVIFile::kOpenSucceeded) {
    // A refusal carries the engine's own message; any other failed open is reported as not a music
    // file.
    return opened == QVIFile::kOpenRefused
               ? "the file is refused: " + EngineText(qvi.GetOpenMessage())
               : "not a music file";
  }
  if ((qvi.GetContents() & kQVIHasSoundInfo) == 0) return "the file holds no sound information";
  sound->info = qvi.GetSoundInfo();
  InitializeQUVRADecoderTables();
  TUVDecoder decoder;
  if (decoder.Initialize(sound->info) != 0) return "the sound's codec is not supported";
  // For example, stereo 16-bit gives 2 × 16 / 8 = 4 bytes per frame, and mono 8-bit gives 1.
  const uint32_t bytesPerFrame = sound->info.channels * sound->info.bitsPerSample / 8;

  QUVRADecodeContext context(kContextBuffer);
  std::vector<uint8_t> coded;
  sound->pcm.clear();
  sound->frames = 0;
  // The loop ends when no further sound-stream record is found. A file without such records
  // returns success with zero frames and empty pcm.
  for (uint32_t index = 0; qvi.DescendRecord(kQVITagSoundStream) == 0; index++) {
    const std::string where = "record " + std::to_string(index);
    const uint32_t length = qvi.GetLength();
    TUVRecordHeader header{};
    // The length check comes first, so the subtraction below cannot wrap when a record is shorter
    // than its header.
    if (length < kRecordHeaderBytes ||
        qvi.Read(header.bytes, kRecordHeaderBytes) != kRecordHeaderBytes) {
      return where + " is too short";
    }
    // Decoding begins at the first record, so that record has to be a key record.
    if (index == 0 && !header.IsKey()) return "the first record is not a key record";
    coded.resize(length - kRecordHeaderBytes);
    if (qvi.Read(coded.data(), static_cast<uint32_t>(coded.size())) != coded.size()) {
      return where + " is cut short";
    }
    // The whole payload is read before ascending, so the next DescendRecord looks for the
    // following record.
    qvi.AscendRecord();

    EMemoryFile record;
    record.Open(coded.data(), static_cast<uint32_t>(coded.size()));
    // The context reads from this record's bytes and is detached below, before record and coded
    // are reused.
    context.AttachInputFile(&record);
    const uint32_t frames = header.SampleCount();
    const size_t at = sound->pcm.size();
    // The output is grown before decoding so the decoder writes in place at offset at. For
    // example, 4096 frames at 4 bytes per frame add 16384 bytes.
    sound->pcm.resize(at + static_cast<size_t>(frames) * bytesPerFrame);
    const int failed = decoder.DecodeSound(&context, header, sound->pcm.data() + at);
    context.AttachInputFile(nullptr);
    if (failed != 0) return where + " does not decode";
    // The frame count grows only after a record decodes without error.
    sound->frames += frames;
  }
  return "";
}

// Takes exactly IN and OUT.wav. The WAV keeps the file's own rate, channel count and sample width.
int RunSoundDecode(const std::vector<std::string>& args) {
  PackArgs parsed;
  if (!parsed.Parse(args, {})) return Usage(parsed.Error());
  if (parsed.Positional().size() != 2) return Usage("sound decode needs IN and OUT.wav");
  const std::string& input = parsed.Positional()[0];
  const std::string& output = parsed.Positional()[1];

  std::vector<uint8_t> bytes;
  if (!ReadInputFile(input, &bytes)) return kExitRefused;
  DecodedSound sound;
  if (std::string error = DecodeSoundFile(bytes, &sound); !error.empty()) {
    PrintError(input + ": " + error);
    return kExitRefused;
  }
  platform::WavWriter wav;
  std::string error;
  if (!wav.Open(output, sound.info.samplesPerSecond, static_cast<uint16_t>(sound.info.channels),
                static_cast<uint16_t>(sound.info.bitsPerSample), &error)) {
    PrintError("cannot write " + output + ": " + error);
    return kExitRefused;
  }
  // The whole decoded buffer is appended in one call.
  wav.Append(sound.pcm.data(), static_cast<uint32_t>(sound.pcm.size()));
  wav.Close();
  return kExitOk;
}

}  // namespace pack
