#pragma once
// Image files and data files for image table, frame buffer and scene tests:
// pictures coded with the engine's own lossless encoder and written as the
// game's image files.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/file_object.h"
#include "engine/media/image_info.h"
#include "engine/media/lossless_encoder.h"
#include "engine/media/qvi_writer.h"
#include "platform/file.h"

// Writes the bytes to the file (folders made as needed), relative to the
// current directory.
inline void WriteDataFile(const std::string& path, const std::string& bytes) {
  const std::filesystem::path file(path);
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  platform::FlushPathCache();
}

// A 32-bit picture (words 0xAARRGGBB, top row first) as an image file.
// RGBA pictures keep their alpha; colour pictures are coded with 24 bits.
inline bool WriteImageFile(const std::string& path, uint32_t formatType, int32_t width,
                           int32_t height, const std::vector<uint32_t>& words) {
  std::vector<uint8_t> bytes;
  const bool alpha = formatType == kPXLFormatRGBA;
  for (uint32_t word : words) {
    bytes.push_back(static_cast<uint8_t>(word));
    bytes.push_back(static_cast<uint8_t>(word >> 8));
    bytes.push_back(static_cast<uint8_t>(word >> 16));
    if (alpha) bytes.push_back(static_cast<uint8_t>(word >> 24));
  }
  LosslessSourcePicture picture;
  picture.formatType = formatType;
  picture.width = width;
  picture.height = height;
  picture.bitsPerPixel = alpha ? 32 : 24;
  picture.pixels = bytes.data();
  picture.bytesPerLine = width * (alpha ? 4 : 3);
  QVIImageInfo info{};
  std::vector<uint8_t> frame;
  if (EncodeLosslessImage(picture, LosslessEncodeOptions{}, &info, &frame) != 0) return false;

  QVIImageFileParts parts;
  parts.imageInfo = info;
  parts.frame = frame.data();
  parts.frameLength = static_cast<uint32_t>(frame.size());
  EMemoryFile memory;
  if (memory.Create(256) != 0 || WriteQVIImageFile(&memory, parts) != 0) return false;
  WriteDataFile(path, std::string(reinterpret_cast<const char*>(memory.GetData()),
                                  memory.GetLength()));
  return true;
}

// A picture of one colour.
inline bool WriteImageFile(const std::string& path, uint32_t formatType, int32_t width,
                           int32_t height, uint32_t word) {
  return WriteImageFile(path, formatType, width, height,
                        std::vector<uint32_t>(static_cast<size_t>(width * height), word));
}
