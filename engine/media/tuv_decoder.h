#pragma once
// The audio decoder: turns the coded audio of one "SoundStm" record into
// interleaved PCM. Set up once from the file's sound information, then
// called once per record by the streamed music player, which keeps the
// decoding context fed with the record's coded bytes.
//
// Two codecs: lossless (8- or 16-bit sample differences, adaptive Huffman
// coded) and the transform codec (quantised coefficients of a lapped cosine
// transform with switchable block sizes, 16-bit output, optional joint
// stereo).
#include <cstddef>
#include <cstdint>

#include "engine/core/yam_object.h"
#include "engine/media/quvra_decode_context.h"
#include "engine/media/qvi_file.h"
#include "engine/media/tuv_decoder_transform.h"

// The most frames one record may hold, about 24 s at 44.1 kHz. A record's
// count is 32 bits, but a few coded bytes (a run of zeros) can claim any of
// them; beyond this a record is refused rather than decoded into gigabytes.
inline constexpr uint32_t kTUVMaxRecordFrames = 1u << 20;

// The 8-byte header that begins every "SoundStm" record.
struct TUVRecordHeader {
  uint8_t bytes[8];
  bool IsKey() const { return (bytes[1] & 1) != 0; }
  uint32_t SampleCount() const {
    return static_cast<uint32_t>(bytes[4]) | (static_cast<uint32_t>(bytes[5]) << 8) |
           (static_cast<uint32_t>(bytes[6]) << 16) | (static_cast<uint32_t>(bytes[7]) << 24);
  }
};

class TUVDecoder : public YAMObject {
  YAM_RUNTIME_CLASS(TUVDecoder, YAMObject)

 public:
  TUVDecoder();
  ~TUVDecoder() override;
  TUVDecoder(const TUVDecoder&) = delete;
  TUVDecoder& operator=(const TUVDecoder&) = delete;

  // 0 when the sound information describes a supported codec, 1 otherwise.
  virtual int Initialize(const QVISoundInfo& info);
  // Frees the work buffers and tables.
  virtual void Delete();
  // Decodes one record: sample count x channels interleaved samples of 8
  // bits (lossless 8-bit) or 16 bits into output. 0 on success, 1 on a bad
  // record (the output then holds what was written so far).
  virtual int DecodeSound(QUVRADecodeContext* context, const TUVRecordHeader& header,
                          void* output);

  const QVISoundInfo& GetInfo() const { return info_; }

 private:
  // The parameters of one sub-block, in the order the synthesis takes them.
  struct SubBlockParameters {
    uint32_t weightCode;
    uint16_t scaleCode;
    uint16_t rotationCode;  // joint stereo only
  };
  // One channel's three float buffers of the subband size; they change
  // roles as sub-blocks go by.
  struct ChannelState {
    float* previous;
    float* current;
    float* overlapped;
    int16_t* output;       // next sample of this channel
    uint32_t remaining;    // samples still to write in this record
  };
  // Where the synthesis stands in the per-record lists.
  struct SynthesisCursor {
    const SubBlockParameters* parameters;
    const SubBlockParameters* parametersEnd;
    const int16_t* coefficients;
    const int16_t* coefficientsEnd;
  };

  bool IsTransformCodec() const { return info_.transformation != kQVILosslessTransform; }
  bool IsJointStereo() const;
  // Grows a work buffer to at least bytes (contents not kept); false when
  // the memory cannot be had.
  template <typename T>
  static bool Reserve(T*& buffer, size_t* capacity, size_t bytes) {
    void* raw = buffer;
    const bool ok = ReserveBytes(&raw, capacity, bytes);
    buffer = static_cast<T*>(raw);
    return ok;
  }
  static bool ReserveBytes(void** buffer, size_t* capacity, size_t bytes);

  // Lossless codec (tuv_decoder_lossless.cpp).
  int DecodeLossless8(QUVRADecodeContext* context, uint32_t samples, uint8_t* output);
  int DecodeLossless16(QUVRADecodeContext* context, uint32_t samples, int16_t* output);

  // Transform codec: side information (tuv_decoder_side_info.cpp).
  bool ReadSideInformation(QUVRADecodeContext* context, uint32_t blocks);
  bool ReadSeparateSideInformation(QUVRADecodeContext* context, uint32_t blocks);
  bool ReadJointSideInformation(QUVRADecodeContext* context, uint32_t blocks);
  // Coefficients (tuv_decoder_coefficients.cpp).
  bool DecodeCoefficients(QUVRADecodeContext* context, bool key, uint32_t blocks);
  // Synthesis (tuv_decoder_synthesis.cpp).
  enum class SubBlockKind { kOrdinary, kOpening, kClosing };
  bool Synthesise(uint32_t blocks, uint32_t samples, int16_t* output);
  bool SynthesiseSeparate(uint32_t blocks, SynthesisCursor* cursor);
  bool SynthesiseJoint(uint32_t blocks, SynthesisCursor* cursor);
  // One sub-block of one channel, or of the channel pair.
  bool SeparateSubBlock(const TUVSubBlockTables& tables, SubBlockKind kind,
                        SynthesisCursor* cursor, ChannelState* channel);
  bool JointSubBlock(const TUVSubBlockTables& tables, SubBlockKind kind, SynthesisCursor* cursor);
  // The inverted weights of a parameter group into weights_; the scale.
  float PrepareWeights(const TUVSubBlockTables& tables, const SubBlockParameters& parameters);
  // Dequantised values of the kind's coefficients into the channel's
  // target buffer (the previous one for an opening sub-block).
  void Dequantise(const TUVSubBlockTables& tables, SubBlockKind kind, float scale,
                  const int16_t* q, ChannelState* channel);
  // The steps after the dequantisation: rotation, butterfly, and for
  // sub-blocks that sound the overlap, inverse transform and output.
  void FinishSubBlock(const TUVSubBlockTables& tables, SubBlockKind kind, ChannelState* channel);

  QVISoundInfo info_{};
  bool initialized_ = false;
  uint32_t subbandSize_ = 0;  // S

  // Transform codec tables: one set per block degree 0..3, and the inverse
  // cosine transform for every sub-block size up to S.
  TUVSubBlockTables tables_[kTUVBlockDegrees]{};
  TUVCosineTransform cosine_;

  // Float buffers: three per channel, and the transform's scratch space.
  float* floatBuffers_ = nullptr;
  float* weights_ = nullptr;     // S: the dequantisation factors
  float* transformed_ = nullptr; // S: the inverse transform's output
  float* scratch_ = nullptr;     // the inverse transform's work space
  ChannelState channels_[2]{};

  // Per-record lists, grown when a record needs more than before.
  uint8_t* degrees_ = nullptr;  // per block (and channel when coded separately)
  size_t degreesCapacity_ = 0;
  uint32_t degreeCount_ = 0;
  SubBlockParameters* parameters_ = nullptr;
  size_t parametersCapacity_ = 0;
  uint32_t parameterCount_ = 0;
  int8_t* symbols_ = nullptr;  // coded bytes of the coefficients, or of lossless samples
  size_t symbolsCapacity_ = 0;
  int16_t* coefficients_ = nullptr;  // in the order the synthesis takes them
  size_t coefficientsCapacity_ = 0;
  uint32_t coefficientCount_ = 0;
};
