#pragma once
// The image table: maps image ids (positions of the setimage lines of
// "Image\DefineImage.txt") to image files and keeps the pictures of the
// current load set in memory. Load lists name the ids a scene needs; the
// table loads those (at once, or one per LoadNext call) and releases the
// rest. Pictures that stay in the next set are not read again.
#include <cstdint>

#include "engine/core/strings.h"
#include "engine/core/yam_object.h"
#include "engine/media/pxl_image.h"

class CommandFileContext;
class EStreamWideString;

inline constexpr const char* kImageListPath = "Image\\DefineImage.txt";

// The id that stands for no image at all; drawing skips it.
inline constexpr int32_t kNoImageId = 99999999;

class CImageTable {
 public:
  YAM_HEAP_OPERATORS

  CImageTable() = default;
  // Releases the pictures of the resident ids, then the arrays.
  ~CImageTable();
  CImageTable(const CImageTable&) = delete;
  CImageTable& operator=(const CImageTable&) = delete;

  // Reads the definition file (#setimagemax, #setimage). The table counts
  // as defined afterwards, also when the file cannot be opened.
  void Define(const char* path);
  // Makes the ids the list names (#loadimage) the resident set, releases the
  // others and loads the missing ones now. 1 before Define, else 0.
  int LoadList(const char* path);
  // Makes the ids the list names the resident set without loading or
  // releasing anything yet; LoadNext does that. 1 before Define, else 0.
  int ReserveList(const char* path);
  // Releases unwanted ids and loads at most one missing picture of the
  // reserved set. 0 while work may remain, 1 once every id is done.
  int LoadNext();
  // Loads one picture now (again, if it was loaded) and marks it resident.
  // 0 on success; 1 when its file cannot be opened or the id is not in the
  // table.
  int Load(int32_t id);

  bool IsDefined() const { return defined_ != 0; }
  int32_t GetCount() const { return count_; }
  int32_t GetCursor() const { return cursor_; }
  // False for ids outside the table.
  bool IsResident(int32_t id) const { return IsValid(id) && resident_[id] != 0; }
  bool HasPixels(int32_t id) const {
    return IsValid(id) && images_[id].GetImageInfo() != nullptr;
  }
  // The holder of an id, null outside the table.
  PXLImage* GetImage(int32_t id) const { return IsValid(id) ? &images_[id] : nullptr; }
  // The file path of an id (Shift_JIS), null outside the table.
  const EString* GetPath(int32_t id) const { return IsValid(id) ? &paths_[id] : nullptr; }

 private:
  bool IsValid(int32_t id) const { return id >= 0 && id < count_; }
  void Allocate(int32_t count);
  void FreeArrays();
  // Clears every resident flag, then reads #loadimage lines.
  void ReadList(const char* path);
  // Opens and loads one id; on failure shows the message and clears its
  // resident flag. False when the file cannot be opened.
  bool LoadFile(int32_t id);

  int32_t defined_ = 0;
  PXLImage* images_ = nullptr;
  EString* paths_ = nullptr;
  uint8_t* resident_ = nullptr;
  int32_t count_ = 0;
  int32_t cursor_ = 0;
  int32_t nextDefinition_ = 0;  // the id the next #setimage defines
};
