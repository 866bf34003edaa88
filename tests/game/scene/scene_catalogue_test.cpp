/*
 * Checks the fixed scene catalogue and the per-kind factory registry built on it. A table of
 * numbers gives each one's kind, data file, player character and event setting file, and a list of
 * numbers lying just outside each range gives no entry. The registry tests show that registering
 * returns the factory it replaces, and that CreateCatalogueScene hands the found entry to its
 * kind's factory or yields null. Each registry test unregisters what it registered, since the
 * registry persists across tests.
 */
#include "game/scene/scene_catalogue.h"

#include <gtest/gtest.h>

#include "game/scene/scene.h"

namespace {

struct CatalogueCase {
  int32_t number;
  SceneKind kind;
  const char* dataFile;
  int32_t playerCharacter;
};

class SceneCatalogueTest : public testing::TestWithParam<CatalogueCase> {};

// Only the event kind gets an event setting file; every other kind has an empty one.
TEST_P(SceneCatalogueTest, MapsTheNumberToItsKindFileAndCharacter) {
  const CatalogueCase& c = GetParam();
  const auto entry = FindSceneCatalogueEntry(c.number);
  ASSERT_TRUE(entry.has_value()) << c.number;
  EXPECT_EQ(entry->number, c.number);
  EXPECT_EQ(entry->kind, c.kind) << c.number;
  EXPECT_EQ(entry->dataFile, c.dataFile) << c.number;
  EXPECT_EQ(entry->playerCharacter, c.playerCharacter) << c.number;
  EXPECT_EQ(entry->eventSettingFile,
            c.kind == SceneKind::Event ? "DataC\\EventSetting.txt" : "")
      << c.number;
}

// Within a range, the file follows the last two digits plus an offset: 1101 to 1110 read DataA 01
// to 10 with character 0, 2101 to 2110 read DataA 11 to 20 with character 1, and events 2901 and
// 2912 read scripts 21 and 32. The test names are the numbers themselves.
INSTANTIATE_TEST_SUITE_P(
    Numbers, SceneCatalogueTest,
    testing::Values(
        CatalogueCase{0, SceneKind::ExpEnd, "DataD\\ExpEnd_ImageLoad.txt", -1},
        CatalogueCase{1001, SceneKind::Story, "DataC\\90_Scene.txt", -1},
        CatalogueCase{1002, SceneKind::Story, "DataC\\91_Scene.txt", -1},
        CatalogueCase{1101, SceneKind::Stage, "DataA\\01_StageSetting.txt", 0},
        CatalogueCase{1103, SceneKind::Stage, "DataA\\03_StageSetting.txt", 0},
        CatalogueCase{1110, SceneKind::Stage, "DataA\\10_StageSetting.txt", 0},
        CatalogueCase{1201, SceneKind::BossStage, "DataB\\01_StageSetting.txt", 0},
        CatalogueCase{1206, SceneKind::BossStage, "DataB\\06_StageSetting.txt", 0},
        CatalogueCase{1901, SceneKind::Event, "DataC\\01_Script.txt", -1},
        CatalogueCase{1912, SceneKind::Event, "DataC\\12_Script.txt", -1},
        CatalogueCase{1991, SceneKind::Event, "DataC\\90_Script.txt", -1},
        CatalogueCase{1992, SceneKind::Event, "DataC\\91_Script.txt", -1},
        CatalogueCase{2001, SceneKind::Story, "DataC\\92_Scene.txt", -1},
        CatalogueCase{2002, SceneKind::Story, "DataC\\93_Scene.txt", -1},
        CatalogueCase{2101, SceneKind::Stage, "DataA\\11_StageSetting.txt", 1},
        CatalogueCase{2110, SceneKind::Stage, "DataA\\20_StageSetting.txt", 1},
        CatalogueCase{2201, SceneKind::BossStage, "DataB\\11_StageSetting.txt", 1},
        CatalogueCase{2206, SceneKind::BossStage, "DataB\\16_StageSetting.txt", 1},
        CatalogueCase{2901, SceneKind::Event, "DataC\\21_Script.txt", -1},
        CatalogueCase{2903, SceneKind::Event, "DataC\\23_Script.txt", -1},
        CatalogueCase{2912, SceneKind::Event, "DataC\\32_Script.txt", -1},
        CatalogueCase{2991, SceneKind::Event, "DataC\\92_Script.txt", -1},
        CatalogueCase{2992, SceneKind::Event, "DataC\\93_Script.txt", -1},
        CatalogueCase{3001, SceneKind::Finale, "DataC\\94_Scene.txt", -1},
        CatalogueCase{3201, SceneKind::LastBattle, "DataB\\LastBattle.txt", 2},
        CatalogueCase{3901, SceneKind::Event, "DataC\\51_Script.txt", -1},
        CatalogueCase{3902, SceneKind::Event, "DataC\\52_Script.txt", -1},
        CatalogueCase{3991, SceneKind::Event, "DataC\\94_Script.txt", -1},
        CatalogueCase{9000, SceneKind::Title, "DataD\\Title_ObjectSetting.txt", -1},
        CatalogueCase{9001, SceneKind::KeyAssign, "DataD\\KeyAssign_ObjectSetting.txt", -1},
        CatalogueCase{9002, SceneKind::Continue, "DataD\\Continue_ObjectSetting.txt", -1},
        CatalogueCase{9003, SceneKind::Pause, "DataD\\Pause_ObjectSetting.txt", -1},
        CatalogueCase{9004, SceneKind::Event, "DataC\\LectScr.txt", -1},
        CatalogueCase{9009, SceneKind::Story, "DataC\\EventTestScene.txt", -1},
        CatalogueCase{9991, SceneKind::Stage, "DataE\\Demonstration.txt", 0},
        CatalogueCase{9999, SceneKind::Loading, "", -1}),
    [](const auto& testCase) { return std::to_string(testCase.param.number); });

// Each number sits one step below or above a range tested above, or beyond either end of the
// numbering.
TEST(SceneCatalogueGapsTest, NumbersBetweenTheRangesAreNotInTheCatalogue) {
  for (int32_t number : {-1, 1, 1000, 1003, 1100, 1111, 1200, 1207, 1900, 1913, 1990, 1993, 2003,
                         2111, 2207, 2913, 2993, 3000, 3002, 3200, 3202, 3900, 3903, 3992, 8999,
                         9005, 9008, 9010, 9990, 9992, 9998, 10000}) {
    EXPECT_FALSE(FindSceneCatalogueEntry(number).has_value()) << number;
  }
}

// Keeps a copy of the entry it was built from, so a test can see exactly what the factory was
// given.
class CatalogueScene : public CScene {
 public:
  explicit CatalogueScene(const SceneCatalogueEntry& entry) : entry_(entry) {}
  int Initialize() override { return 0; }
  int Release() override { return 0; }
  int Draw() override { return 0; }
  int Update(bool, const InputRecord&) override { return 0; }
  const SceneCatalogueEntry& entry() const { return entry_; }

 private:
  SceneCatalogueEntry entry_;
};

CScene* MakeCatalogueScene(const SceneCatalogueEntry& entry) { return new CatalogueScene(entry); }
// A factory that fails, returning no scene.
CScene* MakeNothing(const SceneCatalogueEntry&) { return nullptr; }

TEST(SceneFactoryRegistryTest, RegisterReturnsThePreviousFactoryAndUnregisterRemovesIt) {
  // This holds only while no earlier test leaves a factory for the continue kind registered.
  EXPECT_EQ(GetSceneFactory(SceneKind::Continue), nullptr);
  EXPECT_EQ(RegisterSceneFactory(SceneKind::Continue, MakeCatalogueScene), nullptr);
  EXPECT_EQ(RegisterSceneFactory(SceneKind::Continue, MakeNothing), MakeCatalogueScene);
  EXPECT_EQ(GetSceneFactory(SceneKind::Continue), MakeNothing);
  EXPECT_EQ(GetSceneFactory(SceneKind::Pause), nullptr);
  UnregisterSceneFactory(SceneKind::Continue);
  EXPECT_EQ(GetSceneFactory(SceneKind::Continue), nullptr);
}

TEST(SceneFactoryRegistryTest, CreateHandsTheEntryToTheFactoryOfItsKind) {
  RegisterSceneFactory(SceneKind::BossStage, MakeCatalogueScene);
  // 2203 is not in the table above: the boss range from 2201 starts at file 11, so it reads 13,
  // with character 1.
  CScene* scene = CreateCatalogueScene(2203);
  // Unregistered before any assertion, so a failing one cannot leave the factory in place for
  // later tests.
  UnregisterSceneFactory(SceneKind::BossStage);
  ASSERT_NE(scene, nullptr);
  const auto* made = static_cast<CatalogueScene*>(scene);
  EXPECT_EQ(made->entry().number, 2203);
  EXPECT_EQ(made->entry().dataFile, "DataB\\13_StageSetting.txt");
  EXPECT_EQ(made->entry().playerCharacter, 1);
  // The created scene belongs to the caller.
  delete scene;
}

TEST(SceneFactoryRegistryTest, CreateGivesNothingWithoutAScene) {
  RegisterSceneFactory(SceneKind::Stage, MakeNothing);
  RegisterSceneFactory(SceneKind::Title, MakeCatalogueScene);
  // 1101 has a factory that returns null, 1111 lies outside the catalogue, and 9003, the pause
  // kind, has no factory at all.
  EXPECT_EQ(CreateCatalogueScene(1101), nullptr);  // the factory fails
  EXPECT_EQ(CreateCatalogueScene(1111), nullptr);  // not in the catalogue
  EXPECT_EQ(CreateCatalogueScene(9003), nullptr);  // no factory for the kind
  UnregisterSceneFactory(SceneKind::Stage);
  UnregisterSceneFactory(SceneKind::Title);
}

}  // namespace
