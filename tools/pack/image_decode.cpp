// halvo-pack image decode: loads an image file exactly as the game does and
// writes what was decoded as a PNG, top row first.
#include <vector>

#include "engine/core/file_object.h"
#include "engine/media/pxl_image.h"
#include "pack_args.h"
#include "pack_commands.h"
#include "pack_files.h"
#include "picture_convert.h"

namespace pack {

int RunImageDecode(const std::vector<std::string>& args) {
  PackArgs parsed;
  if (!parsed.Parse(args, {{"straight", false}})) return Usage(parsed.Error());
  if (parsed.Positional().size() != 2) return Usage("image decode needs IN and OUT.png");
  const std::string& input = parsed.Positional()[0];
  const std::string& output = parsed.Positional()[1];

  std::vector<uint8_t> bytes;
  if (!ReadInputFile(input, &bytes)) return kExitRefused;
  EMemoryFile memory;
  memory.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
  PXLImage image;
  if (const char* message = image.LoadImage(&memory, nullptr, nullptr)) {
    PrintError(input + ": the image file does not load: " + EngineText(message));
    return kExitRefused;
  }

  PngPicture picture;
  std::string error = PictureFromImage(*image.GetImageInfo(), parsed.Has("straight"), &picture);
  if (error.empty()) error = WritePng(output, picture);
  if (!error.empty()) {
    PrintError(error);
    return kExitRefused;
  }
  return kExitOk;
}

}  // namespace pack
