#pragma once
// A scratch folder for motion files: it is the current directory while the
// test runs, and the message boxes shown meanwhile are collected.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/message_box.h"

class MotionFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::random_device random;
    dir_ = std::filesystem::temp_directory_path() / ("halvo_motion_" + std::to_string(random()));
    std::filesystem::create_directories(dir_ / "Motion");
    std::filesystem::current_path(dir_);
    platform::FlushPathCache();
    platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& box) {
      boxes_.push_back(box);
      return static_cast<int>(platform::kIdOk);
    });
  }
  void TearDown() override {
    platform::SetMessageBoxHook({});
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
    platform::FlushPathCache();
  }

  // Writes the bytes as given (no line-end translation); name uses "/".
  void WriteFile(const std::string& name, std::string_view bytes) {
    std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    platform::FlushPathCache();
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes_) texts.push_back(box.textUtf8);
    return texts;
  }

  std::filesystem::path previous_;
  std::filesystem::path dir_;
  std::vector<platform::MessageBoxRequest> boxes_;
};
