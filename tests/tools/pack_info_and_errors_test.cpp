/*
 * Checks halvo-pack's info output and how it refuses bad input. Inputs are built in a scratch
 * folder in three ways: PNGs written with pack::WritePng, image files encoded by the tool itself
 * or put together with the engine's writers, and copies of a good encoding with bytes changed at
 * set offsets. Each test runs the tool through RunPack and checks the exit status and text. A good
 * file gives 0 and info lines on standard output. A refused file gives 1 and the engine's or the
 * tool's message on standard error. A bad command line gives 2 and a usage text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/file_object.h"
#include "engine/media/kvb_writer.h"
#include "engine/media/qvi_writer.h"
#include "pack_files.h"
#include "pack_tool_runner.h"
#include "png_io.h"

namespace {

using pack_test::RunPack;
using pack_test::ScratchFolder;

// All output checks use this substring test, so an expectation may sit anywhere in the output,
// with other text around it.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A small grey PNG in the folder, for commands that need an input.
std::string GreyPng(const ScratchFolder& folder) {
  pack::PngPicture picture;
  picture.kind = pack::PngKind::kGrey;
  picture.width = 5;
  picture.height = 4;
  // 5 × 4 grey pixels take one byte each, so 20 bytes. Values i × 9 run from 0 up to 171 at i =
  // 19, so every pixel differs.
  picture.pixels.assign(20, 0);
  for (size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = static_cast<uint8_t>(i * 9);
  const std::string path = folder.File("grey.png");
  // An empty string means success. EXPECT records a failure but still returns the path, so the
  // calling test goes on and fails later with its own message.
  EXPECT_EQ(pack::WritePng(path, picture), "");
  return path;
}

// Writes an image file from parts; frame bytes are the caller's.
std::string WriteImageFile(const ScratchFolder& folder, const std::string& name,
                           const QVIImageFileParts& parts) {
  EMemoryFile memory;
  memory.Create(256);
  // 0 is the success value the test expects. GetLength below then gives how many bytes the writer
  // produced, and only those are written to disk.
  EXPECT_EQ(WriteQVIImageFile(&memory, parts), 0);
  const std::string path = folder.File(name);
  EXPECT_TRUE(pack::WriteWholeFile(path, memory.GetData(), memory.GetLength()));
  return path;
}

// If reading fails, the failure is recorded and the vector comes back as it is, so callers that
// index into it depend on the read having worked.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(pack::ReadWholeFile(path, &bytes));
  return bytes;
}

TEST(PackInfoTest, ShowsHeaderRecordsTextsAndTags) {
  ScratchFolder folder;
  const std::string png = GreyPng(folder);
  const std::string coded = folder.File("tagged.qvi");
  const auto encoded =
      RunPack(folder, {"image", "encode", png, coded, "--arch", "arith", "--block-degree", "5",
                       "--tag", "title=Stage 1\n#boss theme", "--tag", "rewind-point=44100",
                       "--copyright", "(C) ハルヴォ"});
  ASSERT_EQ(encoded.exitStatus, 0) << encoded.err;

  const auto info = RunPack(folder, {"info", coded});
  ASSERT_EQ(info.exitStatus, 0) << info.err;
  const std::string& out = info.out;
  // Each expected piece is searched for separately, so the order of info's lines is not checked,
  // only that each piece is there. The encode used no --bottom-up, which is why the height shows
  // as -4 with "top row first".
  for (const char* expected :
       {"file identifier: 0x03000100 \"Halvo Rasterized Image format\"", "\"Header  \"",
        "    \"FileHdr \" 20 bytes", "    \"ImageInf\" 68 bytes", "\"Stream  \"", "\"ImageFrm\"",
        "file version: 0x00020100", "architecture: -16 (adaptive arithmetic)",
        "format type: 0x00000002 (grey)", "width: 5", "height: -4 (top row first)",
        "blocking degree: 5", "copyright:\n  (C) ハルヴォ", "  title:\n    Stage 1\n    #boss theme",
        "  rewind-point:\n    44100"}) {
    EXPECT_TRUE(Contains(out, expected)) << expected << "\n--- in ---\n" << out;
  }
  // A grey picture has no palette, so info must not print a palette line for it.
  EXPECT_FALSE(Contains(out, "palette:"));
}

TEST(PackInfoTest, ShowsPaletteSizeAndSoundInfo) {
  ScratchFolder folder;
  QVIImageFileParts parts;
  // The picture is assembled from parts, never encoded. The format type, 8 bits per pixel and a
  // five-entry palette must lead info to print the entry count and "(colour, palette)". The frame
  // is one zero byte.
  parts.imageInfo.formatType = 0x01000001;
  parts.imageInfo.bitsPerPixel = 8;
  const uint32_t palette[5] = {1, 2, 3, 4, 5};
  parts.palette = palette;
  parts.paletteCount = 5;
  const uint8_t frame[1] = {0};
  parts.frame = frame;
  parts.frameLength = 1;
  const auto info = RunPack(folder, {"info", WriteImageFile(folder, "p.qvi", parts)});
  ASSERT_EQ(info.exitStatus, 0) << info.err;
  EXPECT_TRUE(Contains(info.out, "palette: 5 entries")) << info.out;
  EXPECT_TRUE(Contains(info.out, "(colour, palette)")) << info.out;

  // Builds a sound file by hand in an archive container: a header record holding a file header and
  // a sound info record. info must then show a different file identifier and the sound fields
  // instead of image ones.
  EMemoryFile memory;
  memory.Create(128);
  KVBFile container;
  ASSERT_EQ(CreateKVBFile(&container, &memory, kKVBArchiveFile), 0);
  // The records written next go inside the header record opened here, as the indented record list
  // in the first test shows for image files.
  container.DescendRecord(kQVITagHeader);
  WriteQVIFileHeaderRecord(&container, QVIFileHeader{0x00020100, {}});
  QVISoundInfo sound{};
  sound.channels = 2;
  sound.samplesPerSecond = 44100;
  WriteQVISoundInfoRecord(&container, sound);
  container.Close();
  const std::string music = folder.File("music.qvi");
  ASSERT_TRUE(pack::WriteWholeFile(music, memory.GetData(), memory.GetLength()));
  const auto soundInfo = RunPack(folder, {"info", music});
  ASSERT_EQ(soundInfo.exitStatus, 0) << soundInfo.err;
  EXPECT_TRUE(Contains(soundInfo.out, "file identifier: 0x02000400 \"QUVRA-Archive file\""));
  EXPECT_TRUE(Contains(soundInfo.out, "channels: 2"));
  EXPECT_TRUE(Contains(soundInfo.out, "samples per second: 44100"));
}

// One refused file. "FILE" in command is replaced by the path the bytes are written to, and
// message must appear in standard error.
struct RefusalCase {
  const char* name;
  std::vector<uint8_t> bytes;
  std::vector<std::string> command;  // "FILE" stands for the file
  const char* message;
};

// Every refused file is derived from one good gamma encoding, so each case differs from a file the
// tool accepts in just the fault it names.
TEST(PackRefusalTest, RefusedFilesExitWithEngineText) {
  ScratchFolder folder;
  const std::string png = GreyPng(folder);
  const std::string good = folder.File("good.qvi");
  ASSERT_EQ(RunPack(folder, {"image", "encode", png, good, "--arch", "gamma"}).exitStatus, 0);
  const std::vector<uint8_t> goodBytes = ReadBytes(good);

  std::vector<uint8_t> badSignature = goodBytes;
  // The same broken signature gets one message from image decode and another from info; the cases
  // below expect each.
  badSignature[2] = 'X';
  // Cutting the "ImageFrm" body after two bytes leaves its length promising
  // more than is there, so the decoder runs out of data.
  const std::string frameTag = "ImageFrm";
  const auto frameAt = std::search(goodBytes.begin(), goodBytes.end(), frameTag.begin(), frameTag.end());
  ASSERT_NE(frameAt, goodBytes.end());
  // frameAt + 16 is taken as the start of the frame body, so the copy keeps the record head and
  // two body bytes and ends there.
  const std::vector<uint8_t> truncated(goodBytes.begin(), frameAt + 16 + 2);
  std::vector<uint8_t> newVersion = goodBytes;
  // These fixed offsets depend on the record layout the encoder writes now. If that layout moves,
  // the writes land on other fields and the expected messages stop matching.
  newVersion[64 + 16 + 16] = 0x01;  // FileHdr version 0x00020101
  std::vector<uint8_t> degreeZero = goodBytes;
  degreeZero[64 + 16 + 36 + 16 + 52] = 0;  // ImageInf blocking degree

  // Only the default file header of these parts is used. The container gets a header record with
  // FileHdr and no ImageInf, which decode and info refuse with different messages.
  QVIImageFileParts noInfo;
  EMemoryFile memory;
  memory.Create(128);
  KVBFile container;
  ASSERT_EQ(CreateKVBFile(&container, &memory, kKVBRasterImageFile), 0);
  container.DescendRecord(kQVITagHeader);
  WriteQVIFileHeaderRecord(&container, noInfo.fileHeader);
  container.Close();
  // The bytes are copied out here so that the case table holds its own vector.
  const std::vector<uint8_t> onlyFileHeader(memory.GetData(), memory.GetData() + memory.GetLength());

  const RefusalCase cases[] = {
      {"decode bad signature", badSignature, {"image", "decode", "FILE", "x.png"},
       "画像ファイルを開けませんでした。"},
      {"decode truncated frame", truncated, {"image", "decode", "FILE", "x.png"},
       "画像の展開に失敗しました。"},
      {"decode degree 0", degreeZero, {"image", "decode", "FILE", "x.png"},
       "未対応の画像フォーマットです。"},
      {"decode only FileHdr", onlyFileHeader, {"image", "decode", "FILE", "x.png"},
       "画像ファイルを開けませんでした。"},
      {"info bad signature", badSignature, {"info", "FILE"}, "不正なファイルヘッダです。"},
      {"info short header", std::vector<uint8_t>(goodBytes.begin(), goodBytes.begin() + 40),
       {"info", "FILE"}, "ファイルヘッダの読み込みに失敗しました。"},
      {"info new version", newVersion, {"info", "FILE"}, "QVI ファイルバージョンが不正です。"},
      {"info only FileHdr", onlyFileHeader, {"info", "FILE"}, "画像情報ヘッダが見つかりませんでした。"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case rewrites the same case.qvi before running. SCOPED_TRACE adds the case name to any
    // failure inside the loop.
    const std::string path = folder.File("case.qvi");
    ASSERT_TRUE(pack::WriteWholeFile(path, c.bytes.data(), c.bytes.size()));
    std::vector<std::string> args;
    for (const std::string& word : c.command) {
      // "x.png" becomes a path in the scratch folder, so decode outputs never land in the working
      // directory.
      args.push_back(word == "FILE" ? path : word == "x.png" ? folder.File(word) : word);
    }
    const auto result = RunPack(folder, args);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(Contains(result.err, c.message)) << result.err;
  }
}

// A missing input gives status 1 for decode, encode and info. Only the last check looks at the
// text: five bytes of "hello" under a .png name must be refused as not a PNG.
TEST(PackRefusalTest, MissingInputsAreRefused) {
  ScratchFolder folder;
  const std::string missing = folder.File("missing");
  EXPECT_EQ(RunPack(folder, {"image", "decode", missing, folder.File("o.png")}).exitStatus, 1);
  EXPECT_EQ(RunPack(folder, {"image", "encode", missing, folder.File("o.qvi")}).exitStatus, 1);
  EXPECT_EQ(RunPack(folder, {"info", missing}).exitStatus, 1);
  // A file that is not a PNG is refused as input too.
  const std::string notPng = folder.File("text.png");
  ASSERT_TRUE(pack::WriteWholeFile(notPng, reinterpret_cast<const uint8_t*>("hello"), 5));
  const auto result = RunPack(folder, {"image", "encode", notPng, folder.File("o.qvi")});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_TRUE(Contains(result.err, "not a PNG")) << result.err;
}

// Each line must give status 2 and a usage text. Several lines match accepted ones elsewhere but
// for one detail: block degrees 2 and 7 fall outside the 3–6 the round-trip test uses, codec
// version 1 is refused with huffman but accepted with gamma, and --table is refused for an RGB
// picture with arith. The decode of out names a file that does not exist, yet 2 is expected, so a
// short command line is refused before any input is opened.
TEST(PackUsageTest, BadCommandLinesExitWithTwo) {
  ScratchFolder folder;
  const std::string png = GreyPng(folder);
  pack::PngPicture colour;
  colour.kind = pack::PngKind::kRgb;
  colour.width = 2;
  colour.height = 2;
  colour.pixels.assign(12, 7);
  const std::string rgb = folder.File("rgb.png");
  ASSERT_EQ(pack::WritePng(rgb, colour), "");
  const std::string out = folder.File("o.qvi");
  const std::vector<std::vector<std::string>> lines = {
      {},
      {"pack"},
      {"image"},
      {"image", "resize", png, out},
      {"image", "encode", png},
      {"image", "encode", png, out, "extra"},
      {"image", "encode", png, out, "--arch"},
      {"image", "encode", png, out, "--arch", "zip"},
      {"image", "encode", png, out, "--block-degree", "2"},
      {"image", "encode", png, out, "--block-degree", "7"},
      {"image", "encode", png, out, "--codec-version", "1", "--arch", "huffman"},
      {"image", "encode", png, out, "--codec-version", "3"},
      {"image", "encode", png, out, "--grey", "--palette"},
      {"image", "encode", png, out, "--tag", "novalue"},
      {"image", "encode", png, out, "--tag", "=value"},
      {"image", "encode", png, out, "--tag", "two words=value"},
      {"image", "encode", png, out, "--tag", "#title=value"},
      {"image", "encode", png, out, "--colour"},
      {"image", "encode", rgb, out, "--arch", "arith", "--table"},
      {"image", "encode", png, out, "--effort"},
      {"image", "encode", png, out, "--effort", "slow"},
      {"image", "encode", png, out, "--effort", "MAX"},
      {"image", "encode", png, out, "--effort", ""},
      {"image", "encode", rgb, out, "--codec", "dct", "--effort", "maximum"},
      {"image", "decode", out},
      {"image", "decode", out, "o.png", "--premultiplied"},
      {"info"},
      {"info", out, out},
  };
  for (const auto& line : lines) {
    std::string shown;
    for (const auto& word : line) shown += word + " ";
    SCOPED_TRACE(shown);
    const auto result = RunPack(folder, line);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_TRUE(Contains(result.err, "usage:")) << result.err;
  }
  // Refused command lines write no file.
  EXPECT_FALSE(std::filesystem::exists(out));
}

// A PNG that is only its signature, a header declaring an 8-bit RGB
// picture of width × height, an empty data chunk and the end chunk.
std::vector<uint8_t> PngHeaderOnly(uint32_t width, uint32_t height) {
  // PNG's chunk CRC-32, one bit at a time. 0u - (c & 1) is all ones when the low bit is set and
  // zero otherwise, so the polynomial is XORed in only on set bits.
  auto crc = [](const uint8_t* data, size_t count) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; i++) {
      c ^= data[i];
      for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return c ^ 0xFFFFFFFFu;
  };
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // PNG stores lengths and sizes big-endian, most significant byte first.
  auto put32 = [&png](uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<uint8_t>(value >> shift));
  };
  // Writes the length, then the type and body. The CRC is taken from start, so it covers the type
  // and body but not the length, as PNG requires.
  auto chunk = [&](const char* type, const std::vector<uint8_t>& body) {
    put32(static_cast<uint32_t>(body.size()));
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    put32(crc(png.data() + start, png.size() - start));
  };
  std::vector<uint8_t> header;
  for (uint32_t value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<uint8_t>(value >> shift));
  }
  // Bit depth 8, colour type 2 (RGB), then compression, filter and interlace method 0, completing
  // the 13-byte IHDR body.
  header.insert(header.end(), {8, 2, 0, 0, 0});
  chunk("IHDR", header);
  // The data chunk is empty, so the refusal must come from the declared size alone, before any
  // pixel is read.
  chunk("IDAT", {});
  chunk("IEND", {});
  return png;
}

// Inputs meant to hurt: a folder where a file belongs, pictures declaring
// sizes that would take gigabytes, a file cut short. Each is refused with
// exit status 1 and a message of the tool's own, before anything large is
// allocated.
TEST(PackRefusalTest, AbusiveInputsAreRefusedWithAMessage) {
  ScratchFolder folder;
  const std::string directory = folder.File("a folder");
  std::filesystem::create_directory(directory);
  const std::string out = folder.File("out");
  const std::string goodPicture = folder.File("good.qvi");
  ASSERT_EQ(RunPack(folder, {"image", "encode", GreyPng(folder), goodPicture}).exitStatus, 0);
  const std::vector<uint8_t> good = ReadBytes(goodPicture);
  const std::string truncated = folder.File("truncated.qvi");
  // Dropping the last 5 bytes leaves the final record shorter than its head says, which info must
  // report as truncated.
  ASSERT_TRUE(pack::WriteWholeFile(truncated, good.data(), good.size() - 5));

  struct Case {
    const char* name;
    std::vector<uint8_t> png;  // written to FILE.png when not empty
    std::vector<std::string> command;
    const char* message;
  } cases[] = {
      {"encode a folder", {}, {"image", "encode", directory, out}, "is a directory"},
      {"decode a folder", {}, {"image", "decode", directory, out}, "is a directory"},
      {"info of a folder", {}, {"info", directory}, "is a directory"},
      {"sound from a folder", {}, {"sound", "encode", directory, out}, "is a directory"},
      {"sound decode of a folder", {}, {"sound", "decode", directory, out}, "is a directory"},
      {"100000 x 100000", PngHeaderOnly(100000, 100000), {"image", "encode", "FILE.png", out},
       "exceeds user limit"},
      {"20000 x 20000", PngHeaderOnly(20000, 20000), {"image", "encode", "FILE.png", out},
       "exceeds user limit"},
      {"too many pixels", PngHeaderOnly(16384, 4096), {"image", "encode", "FILE.png", out},
       "16384x4096 pixels"},
      {"info of a truncated file", {}, {"info", truncated}, "truncated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string png = folder.File("case.png");
    // Cases without PNG bytes leave case.png unwritten; their commands do not refer to it.
    if (!c.png.empty()) {
      ASSERT_TRUE(pack::WriteWholeFile(png, c.png.data(), c.png.size()));
    }
    std::vector<std::string> args = c.command;
    for (std::string& word : args) {
      if (word == "FILE.png") word = png;
    }
    const auto result = RunPack(folder, args);
    EXPECT_EQ(result.exitStatus, 1);
    // rfind(…, 0) == 0 means standard error begins with the tool's own "halvo-pack: " prefix.
    EXPECT_EQ(result.err.rfind("halvo-pack: ", 0), 0u) << result.err;
    EXPECT_TRUE(Contains(result.err, c.message)) << result.err;
  }
}

}  // namespace
