/*
 * Keeps a fixed-size table of pictures by id, built from #setimagemax and #setimage lines, in
 * three parallel arrays (holders, paths, resident flags) that Allocate sizes together and
 * FreeArrays frees together. A load list first clears every resident flag, then sets the ones its
 * #loadimage lines name. LoadList then releases the unflagged pictures and reads the flagged ones
 * that have no pixels yet. ReserveList only resets the cursor so that LoadNext can do the same
 * work one picture per call. Define has to run before either list call, which returns 1 otherwise.
 */
#include "game/resources/image_table.h"

#include <cstring>
#include <string>

#include "engine/core/command_file.h"
#include "engine/core/file_object.h"
#include "engine/core/heap.h"
#include "game/resources/load_diagnostic.h"

namespace {
constexpr const char* kCannotOpen = "cannot open the file";
}  // namespace

CImageTable::~CImageTable() {
  for (int32_t id = 0; id < count_; ++id)
    if (resident_[id] != 0) images_[id].DeleteImage();
  FreeArrays();
}

void CImageTable::FreeArrays() {
  delete[] images_;  // the holders release what they still hold
  delete[] paths_;
  yamHeapFree(nullptr, resident_, 0);
  images_ = nullptr;
  paths_ = nullptr;
  resident_ = nullptr;
  // Zeroing count_ makes IsValid reject every id, so the by-id accessors return null until the
  // next Allocate.
  count_ = 0;
  cursor_ = 0;
}

void CImageTable::Allocate(int32_t count) {
  // A second #setimagemax replaces the arrays and frees their pictures.
  FreeArrays();
  nextDefinition_ = 0;
  // A zero or negative count leaves the table empty, so every later #setimage is reported as
  // surplus (0 >= 0).
  if (count <= 0) return;
  images_ = new PXLImage[static_cast<size_t>(count)];
  paths_ = new EString[static_cast<size_t>(count)];
  resident_ = static_cast<uint8_t*>(
      yamHeapAllocate(nullptr, static_cast<size_t>(count), kYamHeapZeroFill));
  // If any allocation came back null, the whole set is freed, so the three arrays are either all
  // present with count_ entries or all absent.
  if (images_ == nullptr || paths_ == nullptr || resident_ == nullptr) {
    FreeArrays();
    return;
  }
  count_ = count;
}

void CImageTable::Define(const char* path) {
  const CommandKeyword keywords[] = {
      {"setimagemax",
       [this](EStreamWideString& arguments, CommandFileContext& context) {
         Allocate(context.LimitCount(arguments.GetInteger32(0), kMaxImageIds));
       }},
      {"setimage",
       [this](EStreamWideString& arguments, CommandFileContext& context) {
         // Ids are handed out in file order: with #setimagemax 3, the first three #setimage lines
         // become ids 0, 1 and 2, and a fourth is reported as surplus.
         if (nextDefinition_ >= count_) {
           context.ReportSurplus();
           return;
         }
         paths_[nextDefinition_] = EString(arguments.GetWord());
         resident_[nextDefinition_] = 0;
         ++nextDefinition_;
       }},
  };
  CommandFileReader(keywords).ReadFile(path);
  defined_ = 1;
}

void CImageTable::ReadList(const char* path) {
  // Every flag is cleared first, so an id is resident afterwards only if this list names it;
  // naming an id twice just sets its flag again.
  if (count_ > 0) std::memset(resident_, 0, static_cast<size_t>(count_));
  const CommandKeyword keywords[] = {
      {"loadimage",
       [this](EStreamWideString& arguments, CommandFileContext& context) {
         // Further numbers on the line are not used.
         const int32_t id = arguments.GetInteger32(0);
         // An id outside 0 to count_ - 1, such as 7 in a table of 5, is reported and ignored
         // instead of being written past the flag array.
         if (!IsValid(id)) {
           context.ReportSurplus("image " + std::to_string(id) + " is not defined in Image/DefineImage.txt");
           return;
         }
         resident_[id] = 1;
       }},
  };
  CommandFileReader(keywords).ReadFile(path);
}

bool CImageTable::LoadFile(int32_t id) {
  const char* path = paths_[id].GetText();
  ERawFile file;
  // A nonzero result means the file could not be opened; the id then leaves the resident set, so
  // IsResident reports it as absent.
  if (file.Open(path, kFileOpenData) != 0) {
    ReportLoadFailure(path, kCannotOpen);
    ShowOpenFailure(path);
    resident_[id] = 0;
    return false;
  }
  // A picture that fails to decode keeps whatever the loader left and
  // shows no box; the reason goes to the debugger output.
  if (const char* error = images_[id].LoadImage(&file, nullptr, nullptr)) ReportLoadFailure(path, error);
  // Returns true even when decoding failed, so only a file that cannot be opened counts as a
  // failure for Load.
  return true;
}

int CImageTable::LoadList(const char* path) {
  if (!defined_) return 1;
  ReadList(path);
  for (int32_t id = 0; id < count_; ++id) {
    // An unlisted id is released, and a listed one is read only when it has no pixels yet, so
    // pictures shared by consecutive lists are kept as they are.
    if (resident_[id] == 0)
      images_[id].DeleteImage();
    else if (!HasPixels(id))
      LoadFile(id);
  }
  return 0;
}

int CImageTable::ReserveList(const char* path) {
  // The cursor resets even before Define; count_ is still 0 then, so LoadNext finds nothing to
  // walk over.
  cursor_ = 0;
  if (!defined_) return 1;
  ReadList(path);
  return 0;
}

int CImageTable::LoadNext() {
  // Releases do not return, so one call may release any number of ids but reads at most one file:
  // with flags {1,0,1} and nothing loaded, the first call reads id 0, the second releases id 1 and
  // reads id 2, and the third returns 1.
  while (cursor_ < count_) {
    const int32_t id = cursor_++;
    if (resident_[id] == 0) {
      images_[id].DeleteImage();
    } else if (!HasPixels(id)) {
      LoadFile(id);
      return 0;
    }
  }
  return 1;
}

int CImageTable::Load(int32_t id) {
  if (!IsValid(id)) return 1;
  if (!LoadFile(id)) return 1;
  // The flag is set only after a successful open and overrides whatever the current list said for
  // this id.
  resident_[id] = 1;
  return 0;
}
