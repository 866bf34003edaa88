/*
 * Checks that ScopedGameServices installs its table of service pointers for its lifetime and, when
 * it ends, puts back whichever table was installed before, so that guards nest like a stack. It
 * also checks that a member filled in after installing is seen through Services(). In a debug
 * build NeedService stops the program with a message that names the missing service.
 */
#include "game/frame/services.h"

#include <gtest/gtest.h>

#include "game/resources/image_table.h"
#include "game/resources/sound_table.h"

namespace {

TEST(GameServices, GuardsInstallAndPutBackTheTableTheyReplaced) {
  CSoundTable outerSounds;
  CSoundTable innerSounds;
  EXPECT_EQ(Services().soundTable, nullptr);
  {
    ScopedGameServices outer(GameServices{.soundTable = &outerSounds});
    EXPECT_EQ(Services().soundTable, &outerSounds);
    {
      ScopedGameServices inner(GameServices{.soundTable = &innerSounds});
      EXPECT_EQ(Services().soundTable, &innerSounds);
      // Filled in after installing, as the application does.
      CImageTable images;
      inner.Table().imageTable = &images;
      EXPECT_EQ(Services().imageTable, &images);
      inner.Table().imageTable = nullptr;
    }
    EXPECT_EQ(Services().soundTable, &outerSounds);
    // The inner guard's imageTable does not carry over into the restored outer table.
    EXPECT_EQ(Services().imageTable, nullptr);
  }
  EXPECT_EQ(Services().soundTable, nullptr);
}

#ifndef NDEBUG
TEST(GameServicesDeathTest, AMissingNeededServiceStopsADebugBuildByName) {
  EXPECT_DEATH(NeedService(Services().imageTable, "imageTable"),
               "the game service imageTable is needed but not installed");
}
#endif

}  // namespace
