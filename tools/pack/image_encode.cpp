// halvo-pack image encode: a PNG picture coded with the lossless codec (or,
// with --codec, one of the block-transform codecs) into an image file, with
// optional copyright text and description tags.
#include <string>
#include <vector>

#include "engine/core/file_object.h"
#include "engine/media/block_transform_encoder.h"
#include "engine/media/lossless_encoder.h"
#include "engine/media/qvi_tag_info.h"
#include "engine/media/qvi_writer.h"
#include "pack_args.h"
#include "pack_commands.h"
#include "pack_files.h"
#include "tag_arguments.h"
#include "picture_convert.h"

namespace pack {
namespace {

// The flag is true for options read with Value or Values and false for those only tested with Has.
const std::vector<OptionRule> kEncodeOptions = {
    {"arch", true},     {"codec-version", true}, {"block-degree", true}, {"table", false},
    {"bottom-up", false}, {"grey", false},       {"palette", false},     {"premultiplied", false},
    {"tag", true},      {"copyright", true},     {"codec", true},        {"quality", true},
    {"subsample", true}, {"filter", false},      {"effort", true},
};

// Options that only the lossless codec, or only the block-transform
// codecs, understand.
const std::vector<std::string> kLosslessOnly = {"arch", "codec-version", "block-degree", "table",
                                                "palette"};
const std::vector<std::string> kBlockOnly = {"quality", "subsample", "filter"};

// Every option for either codec, filled in by ReadSettings. The tags are owned: the destructor
// deletes each one, so they stay alive until RunImageEncode has composed the description from
// them.
struct EncodeSettings {
  bool blockTransform = false;
  BlockTransformOptions blockOptions;
  LosslessEncodeOptions options;
  KindRequest kind = KindRequest::kKeep;
  bool premultiplied = false;
  std::vector<QVITag*> tags;
  bool hasCopyright = false;
  EWideString copyright;

  ~EncodeSettings() {
    for (QVITag* tag : tags) delete tag;
  }
};

// --effort: fast (the default) or max; false for anything else.
bool ReadEffort(const PackArgs& parsed, EncodeEffort* effort) {
  // No --effort at all reads as fast.
  const std::string value = parsed.Value("effort", "fast");
  if (value == "fast") {
    *effort = EncodeEffort::kFast;
  } else if (value == "max") {
    *effort = EncodeEffort::kMax;
  } else {
    return false;
  }
  return true;
}

// The block-transform choices; empty string when they are valid.
std::string ReadBlockSettings(const PackArgs& parsed, EncodeSettings* settings) {
  BlockTransformOptions& options = settings->blockOptions;
  const std::string codec = parsed.Value("codec");
  // ReadBlockSettings runs only for dct, lapped and auto, so lapped and auto both get the lapped
  // transformation here.
  options.transformation = codec == "dct" ? kBlockTransformDct : kBlockTransformLapped;
  // "lapped" always gives a lapped frame; "auto" lets the encoder keep the
  // cosine-transform frame a lapped picture may hold when it weighs less.
  options.cosineFrameAllowed = codec == "auto";
  const std::string quality = parsed.Value("quality", "75");
  // Only one to three digits reach std::stoi, so it cannot throw or overflow: "075" is read as 75,
  // "1000" fails on its length, and "0" fails on the range.
  if (quality.empty() || quality.size() > 3 ||
      quality.find_first_not_of("0123456789") != std::string::npos || std::stoi(quality) < 1 ||
      std::stoi(quality) > 100) {
    return "--quality takes 1 to 100";
  }
  options.quality = std::stoi(quality);
  const std::string subsample = parsed.Value("subsample", "444");
  if (subsample == "444") {
    options.sampling = kChromaFull;
  } else if (subsample == "420") {
    options.sampling = kChromaHalf;
  } else {
    return "--subsample takes 444 or 420";
  }
  options.filter = parsed.Has("filter");
  options.bottomUp = parsed.Has("bottom-up");
  return "";
}

// Empty string when the options are valid.
std::string ReadSettings(const PackArgs& parsed, EncodeSettings* settings) {
  // With no --codec the picture is coded losslessly.
  const std::string codec = parsed.Value("codec", "lossless");
  if (codec != "lossless" && codec != "dct" && codec != "lapped" && codec != "auto") {
    return "--codec takes lossless, dct, lapped or auto";
  }
  settings->blockTransform = codec != "lossless";
  // Under a block codec this catches any lossless-only option, e.g. "--codec dct --arch gamma"
  // gives "--arch does not go with --codec dct".
  for (const std::string& name : settings->blockTransform ? kLosslessOnly : kBlockOnly) {
    if (parsed.Has(name)) return "--" + name + " does not go with --codec " + codec;
  }
  if (settings->blockTransform) {
    // Block settings are read first, so their error comes before any effort error.
    if (std::string problem = ReadBlockSettings(parsed, settings); !problem.empty()) return problem;
  }
  LosslessEncodeOptions& options = settings->options;
  EncodeEffort effort = EncodeEffort::kFast;
  if (!ReadEffort(parsed, &effort)) return "--effort takes fast or max";
  // Effort goes into both option sets, so whichever codec runs sees it.
  settings->blockOptions.effort = effort;
  options.effort = effort;
  // Under a block codec the lossless-only options were rejected above, so these read their
  // defaults (huffman, version 2, degree 4) and fill lossless options that are never used.
  const std::string arch = parsed.Value("arch", "huffman");
  if (arch == "gamma") {
    options.architecture = kQVIArchGamma;
  } else if (arch == "huffman") {
    options.architecture = kQVIArchHuffman;
  } else if (arch == "arith") {
    options.architecture = kQVIArchArithmetic;
  } else {
    return "--arch takes gamma, huffman or arith";
  }
  const std::string version = parsed.Value("codec-version", "2");
  if (version == "1") {
    // The default architecture is huffman, so "--codec-version 1" alone is refused; it also needs
    // "--arch gamma".
    if (options.architecture != kQVIArchGamma) return "--codec-version 1 needs --arch gamma";
    options.codecVersion = kQVICodecVersion1;
  } else if (version == "2") {
    options.codecVersion = kQVICodecVersion2;
  } else {
    return "--codec-version takes 1 or 2";
  }
  const std::string degree = parsed.Value("block-degree", "4");
  // One character from '3' to '6', so subtracting '0' gives 3 to 6.
  if (degree.size() != 1 || degree[0] < '3' || degree[0] > '6') {
    return "--block-degree takes 3, 4, 5 or 6";
  }
  options.blockingDegree = degree[0] - '0';
  options.operationTable = parsed.Has("table");
  options.bottomUp = parsed.Has("bottom-up");
  if (parsed.Has("grey") && parsed.Has("palette")) return "--grey and --palette exclude each other";
  // Both flags together were refused above, so at most one of these two applies; otherwise kind
  // stays kKeep.
  if (parsed.Has("grey")) settings->kind = KindRequest::kGrey;
  if (parsed.Has("palette")) settings->kind = KindRequest::kPalette;
  settings->premultiplied = parsed.Has("premultiplied");

  for (const std::string& tagArgument : parsed.Values("tag")) {
    const char* error = nullptr;
    // A tag that fails to parse ends the reading; the tags already pushed are still freed by the
    // settings' destructor.
    QVITag* tag = ParseTagArgument(tagArgument, &error);
    if (!tag) return error;
    settings->tags.push_back(tag);
  }
  if (parsed.Has("copyright")) {
    settings->hasCopyright = true;
    settings->copyright = TextArgument(parsed.Value("copyright"));
  }
  return "";
}

// The picture as the encoder takes it: grey and palette bytes as they are,
// colour as blue, green, red (and premultiplied alpha).
LosslessSourcePicture SourceOf(PngPicture& picture, bool premultiplied,
                               std::vector<uint8_t>* storage) {
  LosslessSourcePicture source;
  source.width = picture.width;
  source.height = picture.height;
  switch (picture.kind) {
    case PngKind::kGrey:
    case PngKind::kPalette:
      // Grey and palette pictures use one byte per pixel with rows of exactly width bytes, and are
      // passed without a copy.
      source.formatType = picture.kind == PngKind::kGrey
                              ? kPXLFormatGrey
                              : kPXLFormatColor | kPXLFormatWithPalette;
      source.bitsPerPixel = 8;
      source.pixels = picture.pixels.data();
      source.bytesPerLine = picture.width;
      return source;
    case PngKind::kRgb:
    case PngKind::kRgba:
      break;
  }
  const bool alpha = picture.kind == PngKind::kRgba;
  const int step = alpha ? 4 : 3;
  // Colour is copied into the caller's storage, which must outlive the returned source, since
  // source.pixels points into it.
  storage->resize(picture.pixels.size());
  // One pixel per step: red and blue swap places, and unless --premultiplied is given, each colour
  // of an RGBA pixel goes through Premultiply with its alpha; an RGB pixel keeps its bytes and
  // uses 255 as its alpha.
  for (size_t i = 0; i < picture.pixels.size(); i += step) {
    const uint8_t* p = picture.pixels.data() + i;
    uint8_t* q = storage->data() + i;
    const uint8_t a = alpha ? p[3] : 255;
    const bool scale = alpha && !premultiplied;
    q[0] = scale ? Premultiply(p[2], a) : p[2];
    q[1] = scale ? Premultiply(p[1], a) : p[1];
    q[2] = scale ? Premultiply(p[0], a) : p[0];
    if (alpha) q[3] = a;
  }
  source.formatType = alpha ? kPXLFormatRGBA : kPXLFormatColor;
  source.bitsPerPixel = alpha ? 32 : 24;
  source.pixels = storage->data();
  // E.g. width 10 in RGB gives 30 bytes per line, and in RGBA gives 40.
  source.bytesPerLine = picture.width * step;
  return source;
}

// Palette pictures as the colours they show, for the block-transform codecs.
void ExpandPalette(PngPicture* picture) {
  // An index past the end of the palette becomes a default PngColor.
  if (picture->kind != PngKind::kPalette) return;
  std::vector<uint8_t> rgb;
  rgb.reserve(picture->pixels.size() * 3);
  for (uint8_t index : picture->pixels) {
    const PngColor color = index < picture->palette.size() ? picture->palette[index] : PngColor{};
    rgb.insert(rgb.end(), {color.red, color.green, color.blue});
  }
  picture->pixels = std::move(rgb);
  picture->palette.clear();
  // With the palette cleared and kind set to RGB, RunImageEncode writes no palette record for such
  // a picture.
  picture->kind = PngKind::kRgb;
}

// Codes the picture into info and frame with the chosen codec; false when
// the encoder refuses it.
bool EncodePicture(PngPicture& picture, const EncodeSettings& settings, QVIImageInfo* info,
                   std::vector<uint8_t>* frame) {
  // The block-transform codecs get palette pictures already expanded to RGB.
  if (settings.blockTransform) ExpandPalette(&picture);
  std::vector<uint8_t> storage;
  const LosslessSourcePicture source = SourceOf(picture, settings.premultiplied, &storage);
  if (!settings.blockTransform) {
    // Both encoders signal success with 0.
    return EncodeLosslessImage(source, settings.options, info, frame) == 0;
  }
  const BlockTransformSource block{source.formatType, source.width,  source.height,
                                   source.bitsPerPixel, source.pixels, source.bytesPerLine};
  return EncodeBlockTransformImage(block, settings.blockOptions, info, frame) == 0;
}

}  // namespace

int RunImageEncode(const std::vector<std::string>& args) {
  PackArgs parsed;
  if (!parsed.Parse(args, kEncodeOptions)) return Usage(parsed.Error());
  if (parsed.Positional().size() != 2) return Usage("image encode needs IN.png and OUT");
  EncodeSettings settings;
  if (std::string problem = ReadSettings(parsed, &settings); !problem.empty()) return Usage(problem);
  const std::string& input = parsed.Positional()[0];
  const std::string& output = parsed.Positional()[1];

  PngPicture picture;
  // Only a palette request keeps the indexes; every other request turns palette transparency into
  // RGBA.
  const PaletteTransparency transparency = settings.kind == KindRequest::kPalette
                                               ? PaletteTransparency::kKeepIndexes
                                               : PaletteTransparency::kToRgba;
  std::string error = ReadPng(input, transparency, &picture);
  if (error.empty()) error = ConvertPicture(settings.kind, &picture);
  if (!error.empty()) {
    PrintError(input + ": " + error);
    return kExitRefused;
  }
  // This check comes after conversion because only then is it known whether the picture is colour.
  if (settings.options.architecture == kQVIArchArithmetic && settings.options.operationTable &&
      (picture.kind == PngKind::kRgb || picture.kind == PngKind::kRgba)) {
    return Usage("--table cannot go with --arch arith for colour pictures");
  }

  QVIImageInfo info{};
  std::vector<uint8_t> frame;
  if (!EncodePicture(picture, settings, &info, &frame)) {
    PrintError(input + ": the picture cannot be coded with these options");
    return kExitRefused;
  }

  // Each entry packs blue into the low byte, then green, then red: red 0x12, green 0x34, blue 0x56
  // gives 0x00123456.
  std::vector<uint32_t> palette;
  for (const PngColor& color : picture.palette) {
    palette.push_back(static_cast<uint32_t>(color.blue) | static_cast<uint32_t>(color.green) << 8 |
                      static_cast<uint32_t>(color.red) << 16);
  }
  QVIImageFileParts parts;
  parts.imageInfo = info;
  parts.frame = frame.data();
  parts.frameLength = static_cast<uint32_t>(frame.size());
  // Only the lossless path can still hold a palette picture here.
  if (picture.kind == PngKind::kPalette) {
    parts.palette = palette.data();
    parts.paletteCount = static_cast<uint32_t>(palette.size());
  }
  if (settings.hasCopyright) parts.copyright = &settings.copyright;
  // Declared outside the if so the pointer stored in parts stays valid until the file is written.
  EWideString description;
  if (!settings.tags.empty()) {
    description = ComposeQVIDescription(settings.tags.data(),
                                        static_cast<int32_t>(settings.tags.size()));
    parts.description = &description;
  }

  EMemoryFile memory;
  // The buffer starts at the frame size plus 4096 bytes; a failure to create it, to write the
  // image or to save the file all give the same message.
  if (memory.Create(static_cast<uint32_t>(frame.size()) + 4096) != 0 ||
      WriteQVIImageFile(&memory, parts) != 0 ||
      !WriteWholeFile(output, memory.GetData(), memory.GetLength())) {
    PrintError("cannot write " + output);
    return kExitRefused;
  }
  return kExitOk;
}

}  // namespace pack
