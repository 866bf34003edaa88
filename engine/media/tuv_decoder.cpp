// The audio decoder's life cycle: checking the sound information, the work
// buffers and tables, and the branch of each record to its codec.
#include "engine/media/tuv_decoder.h"

#include <algorithm>

#include "engine/core/heap.h"

namespace {

constexpr uint32_t kSeparateChannels = 5;
constexpr uint32_t kJointStereo = 0x105;
// Degrees 8 to 12 give a subband size S of 256 to 4096 samples.
constexpr uint32_t kMinSubbandDegree = 8;
constexpr uint32_t kMaxSubbandDegree = 12;
// The coded bytes of one record's coefficients must stay countable in 32
// bits; a record that claims more is refused rather than allocated.
constexpr uint64_t kMaxRecordSymbols = 0x7FFFFFFF;
// Parameter groups of one block and channel: a closing sub-block of the
// old size and up to eight sub-blocks of the new one.
constexpr uint64_t kMaxGroupsPerBlock = 9;

// Only Huffman coding of one or two channels of 8- or 16-bit samples.
bool IsSupportedLossless(const QVISoundInfo& info) {
  return info.architecture == kQVIArchHuffman && (info.channels == 1 || info.channels == 2) &&
         (info.bitsPerSample == 8 || info.bitsPerSample == 16);
}

// Requires 16-bit samples, a lapped degree of 1, one of the two transformation values and one of
// three architectures.
bool IsSupportedTransform(const QVISoundInfo& info) {
  const int32_t a = info.architecture;
  return (info.transformation == kSeparateChannels || info.transformation == kJointStereo) &&
         (a == kQVIArchGamma || a == kQVIArchHuffman || a == kQVIArchArithmetic) &&
         (info.channels == 1 || info.channels == 2) && info.bitsPerSample == 16 &&
         info.subbandDegree >= kMinSubbandDegree && info.subbandDegree <= kMaxSubbandDegree &&
         info.lappedDegree == 1;
}

}  // namespace

TUVDecoder::TUVDecoder() = default;

TUVDecoder::~TUVDecoder() { Delete(); }

// A joint-stereo transformation on a mono stream is decoded as separate channels.
bool TUVDecoder::IsJointStereo() const {
  return info_.transformation == kJointStereo && info_.channels == 2;
}

// A buffer that exists and is big enough is kept; otherwise it is freed and replaced, and its
// contents are lost. At least 8 bytes are allocated, so a request of 0 still gets a pointer, while
// the capacity records the requested size. On failure the buffer is null and the capacity 0.
bool TUVDecoder::ReserveBytes(void** buffer, size_t* capacity, size_t bytes) {
  if (bytes <= *capacity && *buffer) return true;
  yamHeapFree(nullptr, *buffer, 0);
  *capacity = 0;
  *buffer = yamHeapAllocate(nullptr, std::max<size_t>(bytes, 8), 0);
  if (!*buffer) return false;
  *capacity = bytes;
  return true;
}

void TUVDecoder::Delete() {
  // weights_, transformed_, scratch_ and the channel buffers all point into floatBuffers_, so one
  // free covers them and the others are only nulled.
  yamHeapFree(nullptr, floatBuffers_, 0);
  floatBuffers_ = weights_ = transformed_ = scratch_ = nullptr;
  for (ChannelState& channel : channels_) channel = ChannelState{};
  cosine_.Release();
  yamHeapFree(nullptr, degrees_, 0);
  yamHeapFree(nullptr, parameters_, 0);
  yamHeapFree(nullptr, symbols_, 0);
  yamHeapFree(nullptr, coefficients_, 0);
  degrees_ = nullptr;
  parameters_ = nullptr;
  symbols_ = nullptr;
  coefficients_ = nullptr;
  degreesCapacity_ = parametersCapacity_ = symbolsCapacity_ = coefficientsCapacity_ = 0;
  degreeCount_ = parameterCount_ = coefficientCount_ = 0;
  subbandSize_ = 0;
  initialized_ = false;
}

int TUVDecoder::Initialize(const QVISoundInfo& info) {
  // Calling Delete first makes a repeated Initialize start clean, and initialized_ stays false on
  // every failure path.
  Delete();
  info_ = info;
  if (info.transformation == kQVILosslessTransform) {
    if (!IsSupportedLossless(info)) return 1;
    initialized_ = true;
    return 0;
  }
  if (!IsSupportedTransform(info)) return 1;

  // For example, degree 10 gives S = 1024 and tables for sub-blocks of 1024, 512, 256 and 128 with
  // degrees 0..3.
  const uint32_t size = 1u << info.subbandDegree;
  subbandSize_ = size;
  for (uint32_t d = 0; d < kTUVBlockDegrees; d++) BuildTUVSubBlockTables(size >> d, &tables_[d]);
  if (!cosine_.Build(size)) return 1;

  // Three buffers per channel, the weights, the transform's output and its
  // work space; zero-filled, so the overlap starts from silence.
  const size_t floats = (3 * info.channels + 2) * size + TUVCosineTransform::ScratchSize(size);
  // For example, stereo with S = 1024 needs (3·2 + 2)·1024 = 8192 floats plus the cosine scratch.
  // The memory holds each channel's three buffers in turn, then the weights, the transformed
  // output and the scratch.
  floatBuffers_ =
      static_cast<float*>(yamHeapAllocate(nullptr, floats * sizeof(float), kYamHeapZeroFill));
  if (!floatBuffers_) {
    Delete();
    return 1;
  }
  float* next = floatBuffers_;
  for (uint32_t c = 0; c < info.channels; c++) {
    channels_[c].previous = next;
    channels_[c].current = next + size;
    channels_[c].overlapped = next + 2 * size;
    next += 3 * size;
  }
  weights_ = next;
  transformed_ = next + size;
  scratch_ = next + 2 * size;
  initialized_ = true;
  return 0;
}

int TUVDecoder::DecodeSound(QUVRADecodeContext* context, const TUVRecordHeader& header,
                            void* output) {
  if (!initialized_ || !context) return 1;
  context->FlushBuffer();
  const uint32_t samples = header.SampleCount();
  // Checked before any output is written; a record with zero samples may pass a null output.
  if (samples > kTUVMaxRecordFrames) return 1;
  if (samples > 0 && !output) return 1;
  const bool key = header.IsKey();

  if (!IsTransformCodec()) {
    // A key record re-initialises the Huffman context; other records continue from the existing
    // state.
    if (key && context->InitHuffmanContext(1) != 0) return 1;
    if (info_.bitsPerSample == 8) {
      return DecodeLossless8(context, samples, static_cast<uint8_t*>(output));
    }
    return DecodeLossless16(context, samples, static_cast<int16_t*>(output));
  }

  const uint64_t size = subbandSize_;
  // The sizes are computed in 64 bits so nothing wraps before the checks. For example, 3000
  // samples with S = 1024 make 3 blocks, 6144 stereo coefficients and (27 + 1)·2 = 56 parameter
  // groups.
  const uint64_t blocks = (static_cast<uint64_t>(samples) + size - 1) / size;
  const uint64_t coefficients = blocks * size * info_.channels;
  // The byte codes carry two symbols per coefficient, hence the doubled count.
  if (2 * coefficients > kMaxRecordSymbols) return 1;
  const uint64_t groups = (blocks * kMaxGroupsPerBlock + 1) * info_.channels;
  if (!Reserve(degrees_, &degreesCapacity_,
               static_cast<size_t>(blocks * info_.channels)) ||
      !Reserve(parameters_, &parametersCapacity_,
               static_cast<size_t>(groups * sizeof(SubBlockParameters))) ||
      !Reserve(coefficients_, &coefficientsCapacity_,
               static_cast<size_t>(coefficients * sizeof(int16_t)))) {
    return 1;
  }
  const uint32_t blockCount = static_cast<uint32_t>(blocks);
  // Any failing step returns 1 and leaves the output partly written.
  if (!ReadSideInformation(context, blockCount)) return 1;
  if (!DecodeCoefficients(context, key, blockCount)) return 1;
  return Synthesise(blockCount, samples, static_cast<int16_t*>(output)) ? 0 : 1;
}
