// A picture file, loaded as the image table loads it: the container walk,
// the file and image headers, the palette and both codecs (lossless and
// block-transform, plain and lapped frames) through PXLImage::LoadImage.
#include <cstddef>
#include <cstdint>

#include "engine/media/pxl_image.h"
#include "fuzz/front_door.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartEngine();
  fuzz::MemoryInput input(data, size);
  PXLImage image;
  image.LoadImage(&input.File(), nullptr, nullptr);
  image.DeleteImage();
  return 0;
}
