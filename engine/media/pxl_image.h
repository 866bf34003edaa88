#pragma once
// The engine's image object: holds one image buffer record and remembers
// whether it borrowed it, made it as a view on another picture, or created
// it. Anything but a borrowed record is released when the image changes or
// the object is destroyed.
#include <cstdint>

#include "engine/core/file_object.h"
#include "engine/core/yam_object.h"
#include "engine/media/image_info.h"

class PXLImage;

// Progress of LoadImage: (image, parameter, blocks done, blocks in total).
// Called once with (0, 0) before decoding and after every decoded block; a
// non-zero result stops decoding.
using PXLImageProgress = int (*)(PXLImage* image, void* parameter, uint32_t done, uint32_t total);

class PXLImage : public YAMObject {
  YAM_RUNTIME_CLASS(PXLImage, YAMObject)

 public:
  static constexpr const char* kCannotOpen = "画像ファイルを開けませんでした。";
  static constexpr const char* kNoBuffer = "展開する画像バッファを確保できませんでした。";
  static constexpr const char* kUnsupported = "未対応の画像フォーマットです。";
  static constexpr const char* kDecodeFailed = "画像の展開に失敗しました。";

  // Ownership kinds.
  static constexpr int kBorrowed = 0;
  static constexpr int kView = 1;
  static constexpr int kCreated = 2;

  PXLImage() = default;
  PXLImage(const PXLImage&) = delete;
  PXLImage& operator=(const PXLImage&) = delete;
  ~PXLImage() override;

  // Each of the next five first drops the current record.
  virtual void AttachImage(PXLImageInfo* image);
  // A view on the source's pixels (the source must outlive it); rect is
  // inclusive, null for the whole picture.
  virtual PXLImageInfo* CreateSubImage(const PXLImageInfo* source, const PXLImageRect* rect);
  virtual PXLImageInfo* CreateImage(uint32_t formatType, int32_t width, int32_t height,
                                    int32_t bitsPerPixel, uint32_t flags);
  virtual PXLImageInfo* CreateImageCopy(const PXLImageInfo* source, uint32_t flags);
  // Reads an image file from the file's position and decodes it, row 0
  // being the top row. Null on success, else one of the texts above; after
  // kUnsupported or kDecodeFailed the buffer stays attached.
  virtual const char* LoadImage(YAMFileObject* file, PXLImageProgress callback, void* parameter);
  // Releases the record unless it was borrowed; the result of the release.
  virtual int DeleteImage();

  PXLImageInfo* GetImageInfo() const { return image_; }
  int GetOwnership() const { return ownership_; }

 private:
  void Keep(PXLImageInfo* image, int ownership);

  PXLImageInfo* image_ = nullptr;
  int ownership_ = kBorrowed;
};
