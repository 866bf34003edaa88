// halvo-pack info: the file header, the record tree, the information
// records, the palette size, the texts and the description tags of an
// image or music file.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/file_object.h"
#include "engine/media/image_info.h"
#include "engine/media/kvb_file.h"
#include "engine/media/qvi_file.h"
#include "engine/media/qvi_tag_info.h"
#include "pack_args.h"
#include "pack_commands.h"
#include "pack_files.h"
#include "platform/codepage.h"

namespace pack {
namespace {

// Eight upper-case hex digits after "0x": 255 prints as "0x000000FF".
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08" PRIX32, value);
  return text;
}

std::string Utf8(const EWideString& text) { return platform::WideToUtf8(text.GetView()); }

// A record tag is eight bytes; printable ASCII is shown as it is and any other byte as \xNN, so a
// zero byte shows as "\x00".
std::string TagText(const uint8_t* tag) {
  std::string text;
  for (int i = 0; i < 8; ++i) {
    const uint8_t c = tag[i];
    if (c >= 0x20 && c < 0x7F) {
      text += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\x%02X", c);
      text += escaped;
    }
  }
  return text;
}

// Only these two kinds of record are descended into, and only from the top level.
bool IsContainerRecord(const uint8_t* tag) {
  return std::memcmp(tag, kQVITagHeader, 8) == 0 || std::memcmp(tag, kQVITagStream, 8) == 0;
}

// Lists the records of the current level and, for "Header  " and
// "Stream  ", the records inside them. A record whose body runs past the
// end of what encloses it (the file, or its parent record) is marked and
// counted in missing: the file was cut short.
void PrintRecords(KVBFile* container, int depth, uint64_t enclosingEnd, uint64_t* missing) {
  // Each pass enters the next record of this level; AscendRecord leaves it again before the next
  // one is tried.
  while (container->DescendRecord(nullptr) == 0) {
    const KVBRecord* record = container->GetCurrentRecord();
    // Widened to 64 bits before the add, so start plus length cannot wrap.
    const uint64_t end = uint64_t{record->start} + record->length;
    std::printf("%*s\"%s\" %" PRIu64 " bytes", 2 + depth * 2, "", TagText(record->tag).c_str(),
                record->length);
    // E.g. with 1000 bytes enclosing it, a record at 900 of 200 bytes ends at 1100 and shows "(100
    // bytes missing)"; missing keeps the largest such gap.
    if (end > enclosingEnd) {
      std::printf(" (%" PRIu64 " bytes missing)", end - enclosingEnd);
      *missing = std::max(*missing, end - enclosingEnd);
    }
    std::printf("\n");
    if (depth == 0 && IsContainerRecord(record->tag)) {
      // The children are measured against the part of the parent that really exists, not against
      // its stated length.
      PrintRecords(container, depth + 1, std::min(end, enclosingEnd), missing);
    }
    container->AscendRecord();
  }
}

const char* ArchitectureName(int32_t architecture) {
  switch (architecture) {
    case kQVIArchGamma: return "gamma run-length";
    case kQVIArchHuffman: return "adaptive Huffman";
    case kQVIArchArithmetic: return "adaptive arithmetic";
    default: return "unknown";
  }
}

std::string TransformationName(uint32_t transformation) {
  if (transformation == kQVILosslessTransform) return "lossless";
  // These three transformation values are named transform; any other value besides the lossless
  // one is unknown.
  if (transformation == 1 || transformation == 5 || transformation == 0x105) return "transform";
  return "unknown";
}

std::string FormatName(uint32_t formatType) {
  // The kind comes from the mask and the palette and alpha flags are added after it, e.g. "colour,
  // palette".
  const uint32_t kind = formatType & kPXLFormatKindMask;
  std::string name = kind == kPXLFormatColor ? "colour" : kind == kPXLFormatGrey ? "grey" : "unknown kind";
  if (formatType & kPXLFormatWithPalette) name += ", palette";
  if (formatType & kPXLFormatWithAlpha) name += ", alpha";
  return name;
}

void PrintImageInfo(const char* title, const QVIImageInfo& info) {
  std::printf("%s:\n", title);
  std::printf("  codec version: %s\n", Hex(info.codecVersion).c_str());
  std::printf("  transformation: %s (%s)\n", Hex(info.transformation).c_str(),
              TransformationName(info.transformation).c_str());
  std::printf("  architecture: %" PRId32 " (%s)\n", info.architecture,
              ArchitectureName(info.architecture));
  std::printf("  format type: %s (%s)\n", Hex(info.formatType).c_str(),
              FormatName(info.formatType).c_str());
  std::printf("  width: %" PRId32 "\n", info.width);
  // A negative height means the rows are stored top row first.
  std::printf("  height: %" PRId32 " (%s)\n", info.height,
              info.height < 0 ? "top row first" : "bottom row first");
  std::printf("  bits per pixel: %" PRId32 "\n", info.bitsPerPixel);
  std::printf("  chroma sampling: %s\n", Hex(info.chromaSampling).c_str());
  std::printf("  blocking degree: %" PRId32 "\n", info.blockingDegree);
}

void PrintSoundInfo(const QVISoundInfo& info) {
  std::printf("sound info:\n");
  std::printf("  codec version: %s\n", Hex(info.codecVersion).c_str());
  std::printf("  transformation: %s (%s)\n", Hex(info.transformation).c_str(),
              TransformationName(info.transformation).c_str());
  std::printf("  architecture: %" PRId32 " (%s)\n", info.architecture,
              ArchitectureName(info.architecture));
  std::printf("  channels: %" PRIu32 "\n", info.channels);
  std::printf("  samples per second: %" PRIu32 "\n", info.samplesPerSecond);
  std::printf("  subband degree: %" PRIu32 "\n", info.subbandDegree);
  std::printf("  total samples: %" PRIu32 "\n", info.totalSamples);
  std::printf("  lapped degree: %" PRIu32 "\n", info.lappedDegree);
  std::printf("  bits per sample: %" PRIu32 "\n", info.bitsPerSample);
}

// Prints a possibly multi-line text, each line indented.
void PrintIndented(const std::string& text, const char* indent) {
  size_t start = 0;
  // The <= lets a trailing newline print a final empty line, and empty text prints one indented
  // empty line; a '\r' before each '\n' is dropped.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::printf("%s%s\n", indent, line.c_str());
    start = end + 1;
  }
}

// The size of the palette record the image loader reads, or -1.
int64_t PaletteRecordLength(EMemoryFile* memory) {
  // Back to the start, since earlier reads moved the position.
  memory->Seek(0, kSeekBegin);
  KVBFile container;
  if (container.Open(memory, nullptr) != 0 || container.DescendRecord(kQVITagStream) != 0) {
    return -1;
  }
  while (container.DescendRecord(nullptr) == 0) {
    const KVBRecord* record = container.GetCurrentRecord();
    // Only a palette record placed before the image frame is counted; reaching the frame ends the
    // search.
    if (std::memcmp(record->tag, kQVITagImageFrame, 8) == 0) return -1;
    if (std::memcmp(record->tag, kQVITagPalette, 8) == 0) {
      return static_cast<int64_t>(record->length);
    }
    container.AscendRecord();
  }
  return -1;
}

// For block-transform pictures: which transform the frame itself is coded
// with. A lapped picture may hold a cosine-transform frame (header byte 2
// set to 1); empty when there is no frame to look at.
std::string BlockTransformFrameKind(EMemoryFile* memory, uint32_t transformation) {
  if (transformation != 1 && transformation != 5) return "";
  memory->Seek(0, kSeekBegin);
  KVBFile container;
  if (container.Open(memory, nullptr) != 0 || container.DescendRecord(kQVITagStream) != 0 ||
      container.DescendRecord(kQVITagImageFrame) != 0) {
    return "";
  }
  uint8_t header[3] = {};
  if (container.Read(header, sizeof(header)) != sizeof(header)) return "";
  // Transformation 1 is always cosine; for 5 the third header byte decides.
  if (transformation == 1 || header[2] == 1) return "cosine transform";
  return "lapped transform";
}

}  // namespace

int RunInfo(const std::vector<std::string>& args) {
  PackArgs parsed;
  if (!parsed.Parse(args, {})) return Usage(parsed.Error());
  if (parsed.Positional().size() != 1) return Usage("info needs FILE");
  const std::string& input = parsed.Positional()[0];
  std::vector<uint8_t> bytes;
  if (!ReadInputFile(input, &bytes)) return kExitRefused;
  EMemoryFile memory;
  memory.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));

  KVBFile container;
  if (container.Open(&memory, nullptr) != 0) {
    // A file shorter than the container header is reported as cut short rather than as a file of
    // another kind.
    if (bytes.size() < kKVBFileHeaderSize) {
      PrintError(input + ": the file is truncated: " + std::to_string(bytes.size()) +
                 " bytes, less than the 64-byte file header: " +
                 EngineText(container.GetTraceMessage()));
    } else {
      PrintError(input + ": not a container file: " + EngineText(container.GetTraceMessage()));
    }
    return kExitRefused;
  }
  const KVBFileHeader& header = container.GetFileHeader();
  // The 48-byte description is copied into a zeroed 49-byte buffer, so it is always terminated.
  char description[49] = {};
  std::memcpy(description, header.formatDescription, 48);
  std::printf("file: %s\n", input.c_str());
  std::printf("file identifier: %s \"%s\"\n", Hex(header.fileIdentifier).c_str(), description);
  std::printf("records:\n");
  uint64_t missing = 0;
  PrintRecords(&container, 0, bytes.size(), &missing);
  container.Close();
  if (missing > 0) {
    PrintError(input + ": the file is truncated: " + std::to_string(missing) +
               " bytes of its records are missing");
    return kExitRefused;
  }

  memory.Seek(0, kSeekBegin);
  QVIFile file;
  // This second pass opens the same bytes for the header records only.
  const int opened = file.Open(&memory, kQVIOpenHeader);
  // A refusal carries the opener's own message; any other failure is put down to the header
  // records.
  if (opened == QVIFile::kOpenRefused) {
    PrintError(input + ": the file is refused: " + EngineText(file.GetOpenMessage()));
    return kExitRefused;
  }
  if (opened != QVIFile::kOpenSucceeded) {
    PrintError(input + ": the \"Header  \" or \"FileHdr \" record is missing or damaged");
    return kExitRefused;
  }
  const QVIFileHeader& fileHeader = file.GetQVIFileHeader();
  std::printf("file version: %s\n", Hex(fileHeader.version).c_str());
  const uint32_t contents = file.GetContents();
  if (contents & kQVIHasImageInfo) {
    PrintImageInfo("image info", file.GetImageInfo());
    const std::string frameKind =
        BlockTransformFrameKind(&memory, file.GetImageInfo().transformation);
    if (!frameKind.empty()) std::printf("frame: %s\n", frameKind.c_str());
  }
  if (contents & kQVIHasPreviewInfo) PrintImageInfo("preview info", file.GetPreviewInfo());
  if (contents & kQVIHasSoundInfo) PrintSoundInfo(file.GetSoundInfo());
  if (contents & kQVIHasSequence) {
    std::printf("sequence: %" PRIu32 " entries\n", file.GetSequenceCount());
  }
  const int64_t paletteLength = PaletteRecordLength(&memory);
  if (paletteLength >= 0) {
    // At most 1024 bytes count, four per entry: 40 bytes give 10 entries, and 2000 bytes give 256.
    const int64_t entries = (paletteLength < 1024 ? paletteLength : 1024) / 4;
    std::printf("palette: %" PRId64 " entries\n", entries);
  }
  if (contents & kQVIHasCopyright) {
    std::printf("copyright:\n");
    PrintIndented(Utf8(file.GetCopyright()), "  ");
  }
  if (contents & kQVIHasDescription) {
    QVITagInfo tags;
    // The description text is split into named tags, each printed with its value indented below
    // it.
    tags.CreateTagInfo(file.GetDescription());
    std::printf("description tags:\n");
    for (int32_t i = 0; i < tags.GetCount(); ++i) {
      const QVITag* tag = tags.GetAt(i);
      std::printf("  %s:\n", Utf8(tag->name).c_str());
      PrintIndented(Utf8(tag->value), "    ");
    }
  }
  return kExitOk;
}

}  // namespace pack
