/*
 * Turns interleaved PCM into coded records and writes them out as a music file. EncodeTUVSound
 * checks the source and options, fills the sound info, then cuts the frames into chunks of
 * chunkFrames. Each chunk becomes a record whose 8-byte header holds the key flag and frame count,
 * and whose bytes come from the one coder object made for the whole sound. WriteTUVSoundFile nests
 * the file header, the sound info and the optional texts in one record, followed by a stream
 * record that holds the sound records.
 */
#include "engine/media/tuv_encoder.h"

#include <algorithm>
#include <memory>

#include "engine/media/kvb_writer.h"
#include "engine/media/little_endian.h"
#include "engine/media/qvi_writer.h"
#include "engine/media/tuv_encoder_record.h"

namespace {

// The subband size is S = 2^degree, with up to 2^3 sub-blocks per block, so degree 8 gives
// sub-blocks of 256 / 8 = 32 and degree 12 gives blocks of 4096, the decoder's table limits.
constexpr uint32_t kMinSubbandDegree = 8;
constexpr uint32_t kMaxSubbandDegree = 12;
constexpr uint8_t kKeyFlag = 1;

bool IsAccepted(const TUVSoundSource& source, const TUVEncodeOptions& options) {
  if (source.channels != 1 && source.channels != 2) return false;
  if (source.frames == 0 || source.samplesPerSecond == 0) return false;
  if (options.chunkFrames == 0 || options.keyInterval == 0) return false;
  // 8-bit samples are accepted only by the lossless codec, and lossless options skip the transform
  // checks below, since MakeInfo ignores architecture, subband degree and quality for that codec.
  if (source.bitsPerSample == 8) {
    if (source.samples8 == nullptr || options.codec != TUVCodec::kLossless) return false;
  } else if (source.bitsPerSample == 16) {
    if (source.samples16 == nullptr) return false;
  } else {
    return false;
  }
  if (options.codec == TUVCodec::kLossless) return true;
  const int32_t arch = options.architecture;
  if (arch != kQVIArchGamma && arch != kQVIArchHuffman && arch != kQVIArchArithmetic) return false;
  if (options.subbandDegree < kMinSubbandDegree || options.subbandDegree > kMaxSubbandDegree) {
    return false;
  }
  return options.quality >= 1 && options.quality <= 100;
}

QVISoundInfo MakeInfo(const TUVSoundSource& source, const TUVEncodeOptions& options) {
  QVISoundInfo info{};
  info.codecVersion = kQVICodecVersion1;
  info.channels = source.channels;
  info.samplesPerSecond = source.samplesPerSecond;
  info.totalSamples = source.frames;
  info.bitsPerSample = source.bitsPerSample;
  if (options.codec == TUVCodec::kLossless) {
    info.transformation = kQVILosslessTransform;
    info.architecture = kQVIArchHuffman;
    return info;
  }
  // A mono source that asks for joint stereo is coded as separate channels.
  const bool joint = options.jointStereo && source.channels == 2;
  info.transformation = joint ? kTUVTransformJoint : kTUVTransformSeparate;
  info.architecture = options.architecture;
  info.subbandDegree = options.subbandDegree;
  info.lappedDegree = 1;
  return info;
}

void SetHeader(TUVRecord* record, bool key, uint32_t frames) {
  // Only byte 1 (the key flag) and bytes 4..7 (the frame count, little-endian) are set, and Frames
  // reads that count back.
  std::fill(std::begin(record->header), std::end(record->header), 0);
  record->header[1] = key ? kKeyFlag : 0;
  StoreLE32(record->header + 4, frames);
}

}  // namespace

uint32_t TUVRecord::Frames() const { return LoadLE32(header + 4); }

int EncodeTUVSound(const TUVSoundSource& source, const TUVEncodeOptions& options,
                   TUVEncodedSound* sound) {
  // A rejected call returns before sound is touched.
  if (!IsAccepted(source, options)) return 1;
  sound->info = MakeInfo(source, options);
  sound->records.clear();

  std::unique_ptr<TUVLosslessRecordCoder> lossless;
  std::unique_ptr<TUVTransformRecordCoder> transform;
  if (options.codec == TUVCodec::kLossless) {
    lossless = std::make_unique<TUVLosslessRecordCoder>(source);
  } else {
    transform = std::make_unique<TUVTransformRecordCoder>(options, source.channels);
  }
  uint32_t index = 0;
  for (uint32_t first = 0; first < source.frames; first += options.chunkFrames, index++) {
    const uint32_t count = std::min(options.chunkFrames, source.frames - first);
    // With chunks of 16384 frames and a key interval of 4, records 0, 4, 8 and so on are key
    // records; a forced key frame of 50000 also makes record 3 (frames 49152..65535) one, while -1
    // never falls in any chunk.
    const bool holdsForcedKey = options.forcedKeyFrame >= first &&
                                options.forcedKeyFrame < static_cast<int64_t>(first) + count;
    const bool key = index % options.keyInterval == 0 || holdsForcedKey;
    TUVRecord record;
    SetHeader(&record, key, count);
    if (lossless) {
      lossless->Encode(first, count, key, &record.coded);
    } else {
      transform->Encode(source.samples16 + static_cast<size_t>(first) * source.channels, count,
                        key, &record.coded);
    }
    sound->records.push_back(std::move(record));
    // Stops after the chunk that reaches the end, before first + chunkFrames could wrap past 2^32
    // and restart the loop at a low frame.
    if (source.frames - first <= options.chunkFrames) break;
  }
  return 0;
}

int WriteTUVSoundFile(YAMFileObject* file, const TUVEncodedSound& sound,
                      const EWideString* description, const EWideString* copyright) {
  KVBFile container;
  // Music files share the image files' layout and so their file kind.
  if (CreateKVBFile(&container, file, kKVBRasterImageFile) != 0) return 1;
  // Failures are ORed together, and every record descended into is still ascended and the
  // container closed whatever failed.
  int failed = container.DescendRecord(kQVITagHeader);
  if (failed == 0) {
    failed |= WriteQVIFileHeaderRecord(&container, {kQVIMaxFileVersion, {0, 0, 0, 0}});
    failed |= WriteQVISoundInfoRecord(&container, sound.info);
    if (copyright != nullptr) {
      failed |= WriteQVITextRecord(&container, kQVITagCopyright, *copyright, QVITextEncoding::kUtf16);
    }
    if (description != nullptr) {
      failed |= WriteQVITextRecord(&container, kQVITagDescription, *description,
                                   QVITextEncoding::kUtf16);
    }
    container.AscendRecord();
  }
  if (failed == 0) failed = container.DescendRecord(kQVITagStream);
  if (failed == 0) {
    for (const TUVRecord& record : sound.records) {
      // Each record becomes its own stream record: the 8-byte header, then the coded bytes, whose
      // write is skipped when there are none.
      if (container.DescendRecord(kQVITagSoundStream) != 0) {
        failed = 1;
        break;
      }
      const auto length = static_cast<uint32_t>(record.coded.size());
      failed |= container.Write(record.header, sizeof(record.header)) != sizeof(record.header);
      if (length > 0) failed |= container.Write(record.coded.data(), length) != length;
      container.AscendRecord();
    }
    container.AscendRecord();
  }
  container.Close();
  return failed;
}
