// A command file through the common reading loop, with keywords whose
// handlers read their arguments every way the loaders do: integers of
// every radix, separators, words, tokens and the entry-count limit.
#include <cstddef>
#include <cstdint>

#include "engine/core/command_file.h"
#include "fuzz/front_door.h"

namespace {

void ReadIntegers(EStreamWideString& arguments, CommandFileContext&) {
  for (int i = 0; i < 256 && !arguments.IsAtEnd(); ++i) {
    const uint32_t before = arguments.GetPosition();
    arguments.GetInteger32(0);
    if (arguments.SkipOneOf(u",") == 0 && arguments.GetPosition() == before) break;
  }
}

void ReadEveryRadix(EStreamWideString& arguments, CommandFileContext&) {
  const int radixes[] = {2, 8, 10, 16, 36};
  for (int radix : radixes) {
    arguments.GetInteger(radix);
    arguments.SkipOneOf(u",");
  }
  arguments.GuessRadix();
}

void ReadTokens(EStreamWideString& arguments, CommandFileContext&) {
  int type = 0;
  while (!arguments.GetToken(&type).IsEmpty()) {
  }
}

void ReadWord(EStreamWideString& arguments, CommandFileContext&) {
  const EString narrow(arguments.GetWord());
  (void)narrow;
}

void ReadCount(EStreamWideString& arguments, CommandFileContext& context) {
  context.LimitCount(arguments.GetInteger32(0), 100);
}

void Stop(EStreamWideString&, CommandFileContext& context) { context.StopReading(); }

const CommandKeyword kKeywords[] = {
    {"setvalue", ReadIntegers}, {"radix", ReadEveryRadix}, {"tokens", ReadTokens},
    {"setpath", ReadWord},      {"setmax", ReadCount},     {"end", Stop},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartEngine();
  fuzz::MemoryInput input(data, size);
  CommandFileReader(kKeywords).ReadFile(input.File(), "fuzz.txt");
  return 0;
}
