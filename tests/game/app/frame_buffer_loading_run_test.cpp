// The whole program on the loading data set: started at the loading scene,
// the picture it presents is the loading picture, pixel for pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/core/file_object.h"
#include "engine/media/pxl_image.h"
#include "game/app/command_line.h"
#include "game/app/entry.h"
#include "platform/backend.h"
#include "platform/headless/headless_window_system.h"
#include "platform/message_box.h"

namespace {

namespace fs = std::filesystem;

TEST(LoadingRun, PresentsTheLoadingPicture) {
  // The data set's folder comes from HALVO_TEST_DATA; without it the test stops here.
  const char* data = std::getenv("HALVO_TEST_DATA");
  ASSERT_NE(data, nullptr);
  const fs::path start = fs::current_path();
  std::random_device random;
  // A random suffix keeps this scratch folder apart from other runs in the same temporary folder.
  const fs::path dir = fs::temp_directory_path() / ("halvo_loading_" + std::to_string(random()));
  // The run works on a copy of the loading data, so removing the folder afterwards leaves the data
  // set untouched.
  fs::copy(fs::path(data) / "loading", dir, fs::copy_options::recursive);

  std::vector<std::string> texts;
  // Each box's text is kept and OK is returned, so no box holds up the run and the test can demand
  // that none appeared.
  platform::SetMessageBoxHook([&texts](const platform::MessageBoxRequest& box) {
    texts.push_back(box.textUtf8);
    return static_cast<int>(platform::kIdOk);
  });
  platform::HeadlessOptions headless;
  headless.virtualClock = true;
  platform::Backend::Install(platform::CreateHeadlessBackend(headless));

  RunOptions options;
  options.headless = true;
  options.fast = true;
  options.dataDir = dir.string();
  options.startScene = 9999;
  options.frameLimit = 2;
  EXPECT_EQ(RunGameProgram(options), 0);
  EXPECT_EQ(texts, std::vector<std::string>{});
  // The frame is taken while the headless backend is still installed, because Install(nullptr)
  // below removes the window system it comes from.
  const auto frame = static_cast<platform::HeadlessWindowSystem&>(platform::Backend::Get().Windows())
                         .LastPresentedFrame();
  platform::Backend::Install(nullptr);
  platform::SetMessageBoxHook({});
  fs::current_path(start);

  ERawFile file;
  ASSERT_EQ(file.Open((dir / "Image" / "Loading.qvi").string().c_str(), kFileOpenData), 0);
  PXLImage picture;
  ASSERT_EQ(picture.LoadImage(&file, nullptr, nullptr), nullptr);
  file.Close();
  fs::remove_all(dir);

  const PXLImageInfo* info = picture.GetImageInfo();
  ASSERT_EQ(frame.width, info->width);
  ASSERT_EQ(frame.height, info->height);
  int32_t differences = 0;
  for (int32_t y = 0; y < info->height; ++y) {
    // Each image row is read as 32-bit pixels and compared with row y of the frame, at y *
    // frame.width. Only the low 24 bits are compared, so a difference in the top byte alone is not
    // counted.
    const auto* row = reinterpret_cast<const uint32_t*>(info->lineTable[y]);
    for (int32_t x = 0; x < info->width; ++x)
      if (((frame.pixels[static_cast<size_t>(y * frame.width + x)] ^ row[x]) & 0xFFFFFFu) != 0)
        ++differences;
  }
  EXPECT_EQ(differences, 0);
}

}  // namespace
