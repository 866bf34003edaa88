/*
 * Holds one image record together with how it was obtained. Every create or attach method first
 * calls DeleteImage, and then Keep records the new pointer and its ownership kind. DeleteImage
 * releases only records that are not borrowed, then resets the object to empty. As a result,
 * replacing a record or destroying the object never releases a borrowed record.
 */
#include "engine/media/pxl_image.h"

PXLImage::~PXLImage() { DeleteImage(); }

void PXLImage::Keep(PXLImageInfo* image, int ownership) {
  image_ = image;
  // A null record is always stored as borrowed, so a failed creation leaves nothing to release.
  ownership_ = image != nullptr ? ownership : kBorrowed;
}

int PXLImage::DeleteImage() {
  int result = 0;
  if (image_ != nullptr && ownership_ != kBorrowed) result = ReleaseImage(image_);
  image_ = nullptr;
  ownership_ = kBorrowed;
  return result;
}

void PXLImage::AttachImage(PXLImageInfo* image) {
  DeleteImage();
  Keep(image, kBorrowed);
}

PXLImageInfo* PXLImage::CreateSubImage(const PXLImageInfo* source, const PXLImageRect* rect) {
  DeleteImage();
  Keep(::CreateSubImage(source, rect, kPXLSubImageView), kView);
  return image_;
}

PXLImageInfo* PXLImage::CreateImage(uint32_t formatType, int32_t width, int32_t height,
                                    int32_t bitsPerPixel, uint32_t flags) {
  DeleteImage();
  Keep(CreateImageBuffer(formatType, width, height, bitsPerPixel, flags), kCreated);
  return image_;
}

PXLImageInfo* PXLImage::CreateImageCopy(const PXLImageInfo* source, uint32_t flags) {
  DeleteImage();
  Keep(::CreateImageCopy(source, flags), kCreated);
  return image_;
}
