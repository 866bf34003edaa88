#pragma once
// The entropy decoding context of the image and audio codecs: an input
// buffer refilled through ReadNextData, a big-endian bit reader and three
// adaptive symbol decoders (gamma run lengths, Huffman trees chosen by the
// previous byte, arithmetic frequency models chosen by the previous byte).
//
// Running out of data is never fatal here: GetABit gives 1, GetNBits 0,
// GetGammaCode -1, the tree decoders kHuffmanEscapeSymbol, the model
// decoders -1, and DecodeSymbols the number of symbols produced so far.
#include <cstdint>

#include "engine/core/file_object.h"
#include "engine/core/yam_object.h"
#include "engine/media/quvra_huffman_tree.h"
#include "engine/media/quvra_prob_model.h"
#include "engine/media/quvra_tables.h"

// Tree 256 and model 256 of the tables: zero-run lengths (trees) and the
// symbol after an escape (models).
inline constexpr uint32_t kContextTables = 257;
inline constexpr uint32_t kZeroRunTree = 256;
inline constexpr uint32_t kEscapeModel = 256;

class QUVRADecodeContext : public YAMObject {
  YAM_RUNTIME_CLASS(QUVRADecodeContext, YAMObject)

 public:
  static constexpr const char* kReadNextDataMissing =
      "警告：ReadNextData 関数がオーバーライドされていません。\n";

  enum class SymbolDecoder { kNone, kGamma, kHuffman, kArithmetic };

  // bufferSize is raised to a multiple of 4; HasBuffer tells whether the
  // buffer could be allocated.
  explicit QUVRADecodeContext(uint32_t bufferSize);
  ~QUVRADecodeContext() override;
  QUVRADecodeContext(const QUVRADecodeContext&) = delete;
  QUVRADecodeContext& operator=(const QUVRADecodeContext&) = delete;

  // Fills buffer with up to size coded bytes; 0 when the data has run out.
  // The base reads from the attached file.
  virtual uint32_t ReadNextData(uint8_t* buffer, uint32_t size);

  bool HasBuffer() const { return buffer_ != nullptr; }
  void AttachInputFile(YAMFileObject* file) { file_ = file; }
  YAMFileObject* GetInputFile() const { return file_; }
  // The text last handed to the debug trace, or null.
  const char* GetTraceMessage() const { return traceMessage_; }
  // Gamma codes read by whole windows from the buffer, or bit by bit by the
  // plain rules only; both give the same symbols.
  void UseLookupTables(bool use) { useTables_ = use; }

  // Drops the buffered bits and bytes: the next read refills.
  void FlushBuffer() {
    bitCount_ = 0;
    bytesLeft_ = 0;
  }

  // 0 for a 0 bit, -1 (all ones) for a 1 bit, 1 when the data has run out.
  int32_t GetABit() {
    if (bitCount_ == 0 && !Refill()) return 1;
    bitCount_--;
    int32_t bit = static_cast<int32_t>(code_) >> 31;
    code_ <<= 1;
    return bit;
  }
  // The next n (0..32) bits, first bit most significant; 0 when the data
  // runs out.
  uint32_t GetNBits(uint32_t n);
  // The next gamma code (1 or more), or -1 when the data runs out.
  int32_t GetGammaCode();

  // Selecting and preparing a symbol decoder. The Huffman and arithmetic
  // versions allocate their tables on first use and return 1 when that
  // fails (0 otherwise).
  void InitGammaContext();
  int InitHuffmanContext(uint32_t resetAll);
  int InitArithmeticContext();
  void ResetArithmeticCode();
  SymbolDecoder GetSymbolDecoder() const { return decoder_; }

  // Runs the active symbol decoder for count bytes; fewer means the data
  // ran out (none at all without an active decoder).
  uint32_t DecodeSymbols(int8_t* destination, uint32_t count);
  // The gamma run-length symbols, whatever decoder is active.
  uint32_t DecodeGammaSymbols(int8_t* destination, uint32_t count);
  uint32_t DecodeHuffmanCodes(int8_t* destination, uint32_t count);
  uint32_t DecodeArithmeticBytes(int8_t* destination, uint32_t count);
  // 16-bit words: escaped symbols carry a high and a low byte.
  uint32_t DecodeArithmeticWords(int16_t* destination, uint32_t count);

  // Adaptive Huffman trees.
  static void InitHuffmanTree(QUVRAHuffmanTree* tree) { tree->Initialize(); }
  // A symbol (escaped symbols come as 8 raw bits), kHuffmanEscapeSymbol
  // when the data runs out.
  uint32_t GetHuffmanCode(QUVRAHuffmanTree* tree);
  // The same with gamma-coded escaped symbols (run lengths).
  uint32_t GetLengthHuffman(QUVRAHuffmanTree* tree);
  uint32_t GetUpdateAlways() const { return updateAlways_; }
  QUVRAHuffmanTree* GetHuffmanTree(uint32_t index) const {
    return treeTable_ ? treeTable_[index] : nullptr;
  }

  // Adaptive arithmetic models.
  static void InitProbModel(QUVRAProbModel* model) { model->Initialize(); }
  static int IncreaseSymbol(QUVRAProbModel* model, uint32_t index) {
    return static_cast<int>(model->IncreaseSymbol(index));
  }
  // The index of the next entry, or -1 on an error or when the data runs out.
  int DecodeSymbolIndex(QUVRAProbModel* model);
  // The next symbol (counted), or -1 on an error.
  int DecodeSymbol(QUVRAProbModel* model);

 private:
  // The bit reader held in locals by the symbol loops (quvra_bit_cursor.h).
  struct Cursor;

  // Loads the next 32-bit word into the code register; false when the data
  // has run out.
  bool Refill();
  // n bits into *value; false when the data runs out on the way.
  bool ReadBits(uint32_t n, uint32_t* value);

  // A gamma code through the cursor, bit by bit; -1 when the data runs out.
  static int32_t ReadGammaCode(Cursor& cursor);
  // A sign bit and a gamma code, bit by bit; false when the data runs out.
  static bool ReadSignedValue(Cursor& cursor, int8_t* value);
  // Walks the tree from the root to a leaf; the leaf or kHuffmanNone.
  static uint32_t WalkHuffmanTree(Cursor& cursor, const QUVRAHuffmanTree* tree);
  uint32_t GetHuffmanSymbol(Cursor& cursor, QUVRAHuffmanTree* tree, bool gammaEscape);
  // Writes up to count owed zeros; the number written.
  uint32_t WriteOwedZeros(int8_t* destination, uint32_t count);
  int DecodeSymbolIndex(Cursor& cursor, const QUVRAProbModel* model);
  // The next symbol of a model (counted; the escape is -1), or kArithError.
  int DecodeArithmeticSymbol(Cursor& cursor, QUVRAProbModel* model);

  // Bit reader.
  uint32_t bitCount_ = 0;
  uint32_t code_ = 0;
  uint32_t bufferSize_ = 0;
  uint32_t bytesLeft_ = 0;
  uint8_t* buffer_ = nullptr;
  const uint8_t* readPointer_ = nullptr;
  YAMFileObject* file_ = nullptr;
  const char* traceMessage_ = nullptr;
  bool useTables_ = true;

  // Symbol decoders.
  SymbolDecoder decoder_ = SymbolDecoder::kNone;
  uint32_t zeroFlag_ = 0;
  uint32_t runLength_ = 0;

  uint32_t updateAlways_ = 0;
  QUVRAHuffmanTree* currentTree_ = nullptr;
  QUVRAHuffmanTree** treeTable_ = nullptr;  // 257 pointers, then 257 trees

  uint32_t arithCode_ = 0;
  uint32_t arithRange_ = 0;
  uint32_t tailBits_ = 0;
  QUVRAProbModel* escapeHighModel_ = nullptr;
  QUVRAProbModel* escapeLowModel_ = nullptr;
  QUVRAProbModel* runModel_ = nullptr;
  QUVRAProbModel* currentModel_ = nullptr;
  QUVRAProbModel** modelTable_ = nullptr;  // 257 pointers, then 257 models
};
