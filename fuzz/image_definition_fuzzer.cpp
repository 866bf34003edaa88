// The image definition file and a load list, both read from the input by
// the image table (each reader skips the other's keywords with a message),
// then the pictures of the load list loaded: a definition may name any
// file of the folder: the input itself, or two real pictures
// (Image\Lossless.qvi and Image\Lapped.qvi).
#include <cstddef>
#include <cstdint>

#include "fuzz/front_door.h"
#include "game/resources/image_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::StartWithDataFolder();
  folder.Write(kImageListPath, data, size);
  folder.WriteSeed("Image\\Lossless.qvi", "image_file/lossless_huffman_table");
  folder.WriteSeed("Image\\Lapped.qvi", "image_file/lapped_filter");
  CImageTable table;
  table.Define(kImageListPath);
  table.LoadList(kImageListPath);
  table.ReserveList(kImageListPath);
  while (table.LoadNext() == 0) {
  }
  return 0;
}
