/*
 * Round-trip tests for halvo-pack's image commands. Generated pictures are written as PNG, encoded
 * and decoded by the tool, read back and compared byte for byte. RoundTripCases spreads the four
 * picture kinds over three architectures and four blocking degrees, with sizes, orientation, the
 * table option and codec version varied as it goes. Further tests cover alpha premultiplication,
 * conversion to grey or palette, and which transform each --codec value writes, as info reports
 * it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pack_tool_runner.h"
#include "picture_convert.h"
#include "png_io.h"

namespace {

using pack::PngKind;
using pack::PngPicture;
using pack_test::RunPack;
using pack_test::ScratchFolder;

// Used only in trace text; "?" appears only for a value outside the four kinds.
const char* KindName(PngKind kind) {
  switch (kind) {
    case PngKind::kGrey: return "grey";
    case PngKind::kPalette: return "palette";
    case PngKind::kRgb: return "rgb";
    case PngKind::kRgba: return "rgba";
  }
  return "?";
}

// Smooth areas, hard edges and some noise, so that every coding step of
// the encoder gets used; RGBA pictures hold alpha 0, 255 and values between.
PngPicture MakePicture(PngKind kind, int width, int height, uint32_t seed) {
  PngPicture picture;
  picture.width = width;
  picture.height = height;
  picture.kind = kind;
  picture.pixels.resize(static_cast<size_t>(width) * height * picture.BytesPerPixel());
  // Multiplying the seed makes consecutive seeds start the noise far apart, so each round-trip
  // case gets a different picture.
  uint32_t noise = seed * 2654435761u + 1;
  auto next = [&noise] {
    // A linear congruential step. The top 8 bits are returned, so next() gives 0–255, and the bits
    // the callers mask off below vary the most.
    noise = noise * 1664525u + 1013904223u;
    return noise >> 24;
  };
  if (kind == PngKind::kPalette) {
    // 37 palette entries give indexes 0–36. Edges use 36, and other pixels use (smooth / 8 + 0 or
    // 1) % 36, so every index is in range.
    for (int i = 0; i < 37; ++i) {
      picture.palette.push_back({static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i * 5),
                                 static_cast<uint8_t>(i * i)});
    }
  }
  for (int y = 0; y < height; ++y) {
    uint8_t* row = picture.Row(y);
    for (int x = 0; x < width; ++x) {
      const bool edge = (x / 5 + y / 3) % 4 == 0;
      const uint32_t smooth = static_cast<uint32_t>(x * 3 + y * 2);
      for (int c = 0; c < picture.BytesPerPixel(); ++c) {
        // The cast below keeps the low 8 bits, so large positions wrap. At x = 69, y = 32, channel
        // 2: smooth 271 + 100 = 371, stored as 115 plus up to 3 of noise.
        uint32_t value = edge ? 200 - c * 40 : smooth + c * 50 + (next() & 3);
        if (kind == PngKind::kPalette) value = edge ? 36 : (smooth / 8 + next() % 2) % 36;
        // Alpha is 0 on every seventh column, 255 on edges and 64–213 elsewhere, so all three
        // alpha cases of the straight-alpha test occur.
        if (kind == PngKind::kRgba && c == 3) value = (x % 7 == 0) ? 0 : edge ? 255 : 64 + (x + y) % 150;
        row[x * picture.BytesPerPixel() + c] = static_cast<uint8_t>(value);
      }
    }
  }
  return picture;
}

// What an RGBA picture holds after premultiplying.
PngPicture Premultiplied(PngPicture picture) {
  for (size_t i = 0; i < picture.pixels.size(); i += 4) {
    for (int c = 0; c < 3; ++c) {
      picture.pixels[i + c] = pack::Premultiply(picture.pixels[i + c], picture.pixels[i + 3]);
    }
  }
  return picture;
}

struct RoundTripCase {
  PngKind kind;
  std::string arch;
  int degree;
  int width, height;
  bool bottomUp;
  bool table;
  bool version1;
};

std::string Describe(const RoundTripCase& c) {
  return std::string(KindName(c.kind)) + " " + c.arch + " degree " + std::to_string(c.degree) +
         " " + std::to_string(c.width) + "x" + std::to_string(c.height) +
         (c.bottomUp ? " bottom-up" : " top-down") + (c.table ? " table" : "") +
         (c.version1 ? " v1" : "");
}

// 4 kinds × 3 arches × 4 degrees give 48 cases, plus two codec-version-1 gamma cases per kind, 56
// in all. Each arch adds four steps, so step % 4 equals degree − 3: degree 3 is always 1×1 and
// bottom-up, degree 4 13×7 top-down, degree 5 70×33 bottom-up, degree 6 9×65 top-down.
std::vector<RoundTripCase> RoundTripCases() {
  const PngKind kinds[] = {PngKind::kGrey, PngKind::kPalette, PngKind::kRgb, PngKind::kRgba};
  const char* arches[] = {"gamma", "huffman", "arith"};
  const int sizes[][2] = {{1, 1}, {13, 7}, {70, 33}, {9, 65}};
  std::vector<RoundTripCase> cases;
  int step = 0;
  for (PngKind kind : kinds) {
    for (const char* arch : arches) {
      for (int degree = 3; degree <= 6; ++degree) {
        const int* size = sizes[step % 4];
        const bool colour = kind == PngKind::kRgb || kind == PngKind::kRgba;
        // --table is left out on every third step and for colour pictures with arith, which the
        // usage test shows is refused.
        const bool table = step % 3 != 0 && !(colour && std::string(arch) == "arith");
        cases.push_back({kind, arch, degree, size[0], size[1], step % 2 == 0, table, false});
        ++step;
      }
    }
    cases.push_back({kind, "gamma", 4, 21, 19, true, false, true});
    cases.push_back({kind, "gamma", 5, 40, 3, false, kind != PngKind::kGrey, true});
  }
  return cases;
}

TEST(PackRoundTripTest, EveryKindComesBackExactly) {
  ScratchFolder folder;
  const std::string input = folder.File("in.png");
  const std::string coded = folder.File("picture.qvi");
  const std::string output = folder.File("out.png");
  uint32_t seed = 1;
  // The seed rises by one per case, so no two cases encode the same picture.
  for (const RoundTripCase& c : RoundTripCases()) {
    SCOPED_TRACE(Describe(c));
    const PngPicture picture = MakePicture(c.kind, c.width, c.height, seed++);
    ASSERT_EQ(pack::WritePng(input, picture), "");
    std::vector<std::string> args = {"image", "encode", input, coded, "--arch", c.arch,
                                     "--block-degree", std::to_string(c.degree)};
    if (c.bottomUp) args.push_back("--bottom-up");
    if (c.table) args.push_back("--table");
    if (c.version1) args.insert(args.end(), {"--codec-version", "1"});
    // With --premultiplied the RGBA bytes are stored as given, which is why they must come back
    // exactly; the next test shows that without it they are premultiplied.
    if (c.kind == PngKind::kRgba) args.push_back("--premultiplied");
    const auto encoded = RunPack(folder, args);
    ASSERT_EQ(encoded.exitStatus, 0) << encoded.err;
    const auto decoded = RunPack(folder, {"image", "decode", coded, output});
    ASSERT_EQ(decoded.exitStatus, 0) << decoded.err;

    PngPicture back;
    // Reading palette pictures as indexes lets both the index bytes and the palette be compared
    // with what was written.
    ASSERT_EQ(pack::ReadPng(output, pack::PaletteTransparency::kKeepIndexes, &back), "");
    EXPECT_EQ(back.kind, picture.kind);
    EXPECT_EQ(back.width, picture.width);
    EXPECT_EQ(back.height, picture.height);
    // EXPECT_TRUE on == keeps gtest from printing whole pixel vectors when they differ.
    EXPECT_TRUE(back.pixels == picture.pixels);
    if (c.kind == PngKind::kPalette) {
      EXPECT_TRUE(back.palette == picture.palette);
    }
  }
}

TEST(PackRoundTripTest, StraightAlphaIsPremultipliedAndBack) {
  ScratchFolder folder;
  const PngPicture picture = MakePicture(PngKind::kRgba, 23, 11, 99);
  ASSERT_EQ(pack::WritePng(folder.File("in.png"), picture), "");
  // No --premultiplied here, so the encoder premultiplies the straight alpha input.
  ASSERT_EQ(RunPack(folder, {"image", "encode", folder.File("in.png"), folder.File("a.qvi")}).exitStatus, 0);

  // A plain decode gives the stored, premultiplied values, which must equal Premultiplied of the
  // input exactly.
  ASSERT_EQ(RunPack(folder, {"image", "decode", folder.File("a.qvi"), folder.File("stored.png")}).exitStatus, 0);
  PngPicture stored;
  ASSERT_EQ(pack::ReadPng(folder.File("stored.png"), pack::PaletteTransparency::kToRgba, &stored), "");
  EXPECT_TRUE(stored.pixels == Premultiplied(picture).pixels);

  ASSERT_EQ(RunPack(folder, {"image", "decode", folder.File("a.qvi"), folder.File("straight.png"),
                             "--straight"})
                .exitStatus,
            0);
  PngPicture straight;
  ASSERT_EQ(pack::ReadPng(folder.File("straight.png"), pack::PaletteTransparency::kToRgba, &straight), "");
  for (size_t i = 0; i < picture.pixels.size(); i += 4) {
    const uint8_t alpha = picture.pixels[i + 3];
    ASSERT_EQ(straight.pixels[i + 3], alpha);
    for (int c = 0; c < 3; ++c) {
      if (alpha == 255) {
        ASSERT_EQ(straight.pixels[i + c], picture.pixels[i + c]) << i;
      } else if (alpha == 0) {
        ASSERT_EQ(straight.pixels[i + c], 0) << i;
      } else {
        // Premultiplying loses precision; undoing it comes back within
        // half a step of the stored value.
        ASSERT_NEAR(straight.pixels[i + c], picture.pixels[i + c], 255.0 / alpha / 2 + 1) << i;
      }
    }
  }
}

TEST(PackRoundTripTest, KindConversions) {
  ScratchFolder folder;
  PngPicture colour = MakePicture(PngKind::kRgb, 17, 9, 5);
  ASSERT_EQ(pack::WritePng(folder.File("rgb.png"), colour), "");

  // --grey: luminance of the colour picture.
  ASSERT_EQ(RunPack(folder, {"image", "encode", folder.File("rgb.png"), folder.File("g.qvi"), "--grey"}).exitStatus, 0);
  ASSERT_EQ(RunPack(folder, {"image", "decode", folder.File("g.qvi"), folder.File("g.png")}).exitStatus, 0);
  PngPicture grey;
  ASSERT_EQ(pack::ReadPng(folder.File("g.png"), pack::PaletteTransparency::kToRgba, &grey), "");
  EXPECT_EQ(grey.kind, PngKind::kGrey);
  const uint8_t* p = colour.pixels.data();
  // The three weights sum to 65536, and 32768 is half of that, so the shift rounds to the nearest
  // grey level. Only the first pixel is checked.
  EXPECT_EQ(grey.pixels[0], (p[0] * 19595 + p[1] * 38470 + p[2] * 7471 + 32768) >> 16);

  // --palette: a picture of few colours becomes indexes that show the same.
  PngPicture few = colour;
  // Keeping the top two bits of each channel leaves at most 4 × 4 × 4 = 64 colours, under the 256
  // a palette allows.
  for (size_t i = 0; i < few.pixels.size(); ++i) few.pixels[i] &= 0xC0;
  ASSERT_EQ(pack::WritePng(folder.File("few.png"), few), "");
  ASSERT_EQ(RunPack(folder, {"image", "encode", folder.File("few.png"), folder.File("p.qvi"), "--palette"}).exitStatus, 0);
  ASSERT_EQ(RunPack(folder, {"image", "decode", folder.File("p.qvi"), folder.File("p.png")}).exitStatus, 0);
  PngPicture indexed;
  ASSERT_EQ(pack::ReadPng(folder.File("p.png"), pack::PaletteTransparency::kKeepIndexes, &indexed), "");
  ASSERT_EQ(indexed.kind, PngKind::kPalette);
  for (int i = 0; i < few.width * few.height; ++i) {
    // at() fails the test with an exception if a decoded index is past the end of the palette.
    const pack::PngColor shown = indexed.palette.at(indexed.pixels[i]);
    ASSERT_EQ(shown, (pack::PngColor{few.pixels[i * 3], few.pixels[i * 3 + 1], few.pixels[i * 3 + 2]}));
  }

  // More than 256 colours cannot become a palette: the input is refused.
  PngPicture many = MakePicture(PngKind::kRgb, 64, 64, 8);
  ASSERT_EQ(pack::WritePng(folder.File("many.png"), many), "");
  const auto refused = RunPack(folder, {"image", "encode", folder.File("many.png"), folder.File("m.qvi"), "--palette"});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_NE(refused.err.find("256"), std::string::npos);
}

}  // namespace

namespace {

// --codec lapped gives a lapped frame, whatever the cosine-transform frame
// a lapped picture may hold would weigh; only --codec auto lets the encoder
// choose. `info` names the frame's own transform.
TEST(PackBlockTransformTest, EachCodecCarriesItsOwnFrame) {
  ScratchFolder folder;
  const std::string png = folder.File("in.png");
  ASSERT_EQ(pack::WritePng(png, MakePicture(PngKind::kRgb, 48, 40, 3)), "");
  const struct {
    const char* codec;
    const char* transformation;
    const char* frame;  // null: either may be chosen
  } cases[] = {
      {"dct", "transformation: 0x00000001", "frame: cosine transform"},
      {"lapped", "transformation: 0x00000005", "frame: lapped transform"},
      {"auto", "transformation: 0x00000005", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codec);
    const std::string coded = folder.File(std::string(c.codec) + ".qvi");
    const auto encoded =
        RunPack(folder, {"image", "encode", png, coded, "--codec", c.codec, "--quality", "40"});
    ASSERT_EQ(encoded.exitStatus, 0) << encoded.err;
    const auto info = RunPack(folder, {"info", coded});
    ASSERT_EQ(info.exitStatus, 0) << info.err;
    EXPECT_NE(info.out.find(c.transformation), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(c.frame ? c.frame : "frame: "), std::string::npos) << info.out;
    // Each coded file must also decode, whichever frame it holds.
    EXPECT_EQ(RunPack(folder, {"image", "decode", coded, folder.File("back.png")}).exitStatus, 0);
  }
}

}  // namespace
