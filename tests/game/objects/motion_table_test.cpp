/*
 * Checks how the motion table reads its list file. Each setmotion line fills the next motion id in
 * list order. Ids declared by setmotionmax but never named become empty programs. Lines before or
 * beyond the declared count, and files that cannot be opened, are reported through the message
 * boxes the fixture collects while reading goes on. A list that cannot be opened leaves no motions
 * at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/objects/motion_table.h"
#include "motion_files.h"

namespace {

using MotionTableTest = MotionFilesTest;

TEST_F(MotionTableTest, TheListNumbersTheMotionsInFileOrder) {
  WriteFile("Motion/walk.txt", "#setcellmaxauto:;\r\n#turn:4;\r\n#stop:;\r\n");
  WriteFile("Motion/shot.txt", "#setcellmax:1;\r\n#killself:;\r\n");
  // The comment line is skipped, the command name is matched without regard to case, and spaces
  // around the file name are dropped: both setmotion lines load. The count of 3 leaves id 2 with
  // nothing named for it.
  WriteFile("Motion/DefineMotion.txt",
            "// motions\r\n"
            "#setmotionmax:3;\r\n"
            "#setmotion:Motion\\walk.txt;\r\n"
            "#SetMotion: Motion\\shot.txt ;\r\n");
  CMotionTable table;
  table.Define(kMotionListPath);
  // A well-formed list reports nothing.
  EXPECT_TRUE(boxes_.empty());
  ASSERT_EQ(table.GetCount(), 3);

  // walk.txt holds three instructions, with turn:4 at index 1 as opcode 705. shot.txt yields only
  // killself.
  ASSERT_EQ(table.GetProgram(0)->GetInstructionCount(), 3);
  EXPECT_EQ(table.GetProgram(0)->GetInstruction(1)->opcode, 705);
  EXPECT_EQ(table.GetProgram(0)->GetInstruction(1)->a[0], 4);
  ASSERT_EQ(table.GetProgram(1)->GetInstructionCount(), 1);
  EXPECT_EQ(table.GetProgram(1)->GetInstruction(0)->opcode, 999);
  // Listed for but not named: empty, everything undefined.
  EXPECT_EQ(table.GetProgram(2)->GetInstructionCount(), 0);
  EXPECT_EQ(table.GetProgram(2)->GetEntry(MotionEntry::kConstructor), -1);
  EXPECT_EQ(table.GetProgram(2)->GetLabel(0), -1);

  // Ids outside 0 to count - 1 give no program rather than an empty one.
  EXPECT_EQ(table.GetProgram(3), nullptr);
  EXPECT_EQ(table.GetProgram(-1), nullptr);
}

TEST_F(MotionTableTest, SurplusAndMissingMotionsAreReportedAndSkipped) {
  WriteFile("Motion/a.txt", "#setcellmax:1;\r\n#stop:;\r\n");
  WriteFile("Motion/DefineMotion.txt",
            "#setmotion:Motion\\a.txt;\r\n"  // before setmotionmax: no record yet
            "#setmotionmax:2;\r\n"
            "#setmotion:Motion\\gone.txt;\r\n"
            "#setmotion:Motion\\a.txt;\r\n"
            "#setmotion:Motion\\a.txt;\r\n");
  CMotionTable table;
  table.Define(kMotionListPath);
  ASSERT_EQ(table.GetCount(), 2);
  // A missing file still takes its id: the next file is motion 1.
  EXPECT_EQ(table.GetProgram(0)->GetInstructionCount(), 0);
  EXPECT_EQ(table.GetProgram(1)->GetInstructionCount(), 1);
  // The two reports about line counts share one caption, and the unopenable file gets a caption of
  // its own.
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "Motion\\DefineMotion.txt  1行目 設定数を超えました",
                         "Motion\\gone.txtを開けませんでした。",
                         "Motion\\DefineMotion.txt  9行目 設定数を超えました",
                     }));
  EXPECT_EQ(boxes_[0].captionUtf8, "文法エラー");
  EXPECT_EQ(boxes_[1].captionUtf8, "エラー");
  EXPECT_EQ(boxes_[2].captionUtf8, "文法エラー");
}

// With no list file, the count stays 0 and the only report is the failed open.
TEST_F(MotionTableTest, AMissingListLeavesNoMotions) {
  CMotionTable table;
  table.Define(kMotionListPath);
  EXPECT_EQ(table.GetCount(), 0);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Motion\\DefineMotion.txtを開けませんでした。"}));
}

}  // namespace
