/*
 * Loads and saves the persistent values of the game parameter record and resets it to the built-in
 * defaults. Load and Save share one layout: a two-byte "sd" tag, then the flags and the record
 * scores as little-endian 32-bit values. Load reads the 11 bytes after the tag in one call, so
 * values[k] is file byte k + 2. Errors are shown in a message box whose text is the path followed
 * by a fixed suffix.
 */
#include "game/resources/game_parameters.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "engine/core/command_file.h"
#include "engine/core/file_object.h"
#include "engine/core/strings.h"
#include "platform/message_box.h"

namespace {

constexpr uint32_t kFileTypeSize = 2;
constexpr uint32_t kValuesSize = kSaveDataSize - kFileTypeSize;

// These suffixes are appended to the file path in error messages; they are UTF-8 and are converted
// with EString::FromUtf8.
constexpr std::string_view kTypeReadFailed = "において、FileTypeの取得に失敗しました。";
constexpr std::string_view kTypeMismatch = "において、FileTypeの照合に失敗しました。";
constexpr std::string_view kWriteFailed = "において書き込みエラー";
constexpr std::string_view kErrorCaption = "エラー";

void ShowFileError(const char* path, std::string_view suffixUtf8, const char* caption) {
  EString text = EString(path) + EString::FromUtf8(suffixUtf8);
  platform::ShowMessageBox(text.GetText(), caption, platform::kMbOk | platform::kMbIconError);
}

// Assembles the four bytes low byte first, whatever the host byte order; the bytes 10 27 00 00
// (hex) give 10000.
int32_t ReadInt32(const uint8_t* bytes) {
  return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) |
                              static_cast<uint32_t>(bytes[1]) << 8 |
                              static_cast<uint32_t>(bytes[2]) << 16 |
                              static_cast<uint32_t>(bytes[3]) << 24);
}

void WriteInt32(uint8_t* bytes, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
}

// Every nonzero byte is stored and read as 1, so 7 becomes 1.
uint8_t AsFlag(uint8_t value) { return value != 0 ? 1 : 0; }

}  // namespace

CGameParameters::CGameParameters() { std::fill(std::begin(table), std::end(table), 0); }

void CGameParameters::SetDefaults() {
  std::copy(DefaultGameTable().begin(), DefaultGameTable().end(), table);
  fullScreen = 1;
  firstClearFlag = 0;
  secondClearFlag = 0;
  recordScore[0] = 0;
  recordScore[1] = 0;
  currentRecord = 0;
  // The array is created only once; later calls reuse it, and ClearStageVariables sets it back to
  // zero.
  if (!stageVariables) stageVariables = YamMakeZeroedArray<int32_t>(kStageVariableCount);
  ClearStageVariables();
}

void CGameParameters::ClearStageVariables() {
  if (stageVariables) std::fill_n(stageVariables.get(), kStageVariableCount, 0);
}

int CGameParameters::Load(const char* path) {
  ERawFile file;
  if (file.Open(path, kFileOpenData) != 0) return 1;

  uint8_t type[kFileTypeSize];
  if (file.Read(type, kFileTypeSize) < kFileTypeSize) {
    ShowFileError(path, kTypeReadFailed, "Error");
    return 1;
  }
  if (type[0] != 's' || type[1] != 'd') {
    ShowFileError(path, kTypeMismatch, "Error");
    return 1;
  }

  uint8_t values[kValuesSize];
  if (file.Read(values, kValuesSize) == kValuesSize) {
    firstClearFlag = AsFlag(values[0]);
    secondClearFlag = AsFlag(values[1]);
    // values[2] is file byte 4, so these offsets are the save layout shifted down by the two tag
    // bytes.
    recordScore[0] = ReadInt32(values + 2);
    recordScore[1] = ReadInt32(values + 6);
    fullScreen = AsFlag(values[10]);
  }
  file.Close();
  return 0;
}

std::array<uint8_t, kSaveDataSize> CGameParameters::EncodeSaveData() const {
  std::array<uint8_t, kSaveDataSize> bytes{};
  bytes[0] = 's';
  bytes[1] = 'd';
  bytes[2] = AsFlag(firstClearFlag);
  bytes[3] = AsFlag(secondClearFlag);
  WriteInt32(&bytes[4], recordScore[0]);
  WriteInt32(&bytes[8], recordScore[1]);
  // Read through the atomic accessor because the window thread may be writing the flag at the same
  // time.
  bytes[12] = AsFlag(ReadFullScreen());
  return bytes;
}

int CGameParameters::Save(const char* path) const {
  ERawFile file;
  if (file.Open(path, kFileCreateShared) != 0) ShowOpenFailure(path);

  const std::array<uint8_t, kSaveDataSize> bytes = EncodeSaveData();
  // A file that did not open writes nothing, so it is reported here too.
  if (file.Write(bytes.data(), kSaveDataSize) < kSaveDataSize) {
    EString caption = EString::FromUtf8(kErrorCaption);
    ShowFileError(path, kWriteFailed, caption.GetText());
  }
  file.Close();
  return 0;
}
