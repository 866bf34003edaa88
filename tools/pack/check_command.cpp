// halvo-pack check DATA_DIR: loads a game's data the way the game does and
// lists every problem found, one "FILE:LINE:COLUMN: ..." line each.
#include <cstdio>

#include "check_data.h"
#include "check_report.h"
#include "pack_args.h"
#include "pack_commands.h"
#include "platform/backend.h"
#include "platform/file.h"

namespace pack {

int RunCheck(const std::vector<std::string>& args) {
  PackArgs parsed;
  if (!parsed.Parse(args, {}) || parsed.Positional().size() != 1)
    return Usage(parsed.Error().empty() ? "check takes one data folder" : parsed.Error());
  const std::string& folder = parsed.Positional()[0];
  // The game opens its data by paths relative to its own folder.
  if (!platform::SetCurrentDirectory(folder)) {
    PrintError("cannot enter the data folder " + folder);
    return kExitRefused;
  }
  // The sound table opens the mixing server; the headless device has no
  // sound card to need.
  platform::Backend::Install(platform::CreateHeadlessBackend({}));
  std::vector<std::string> lines;
  {
    CheckReport report;
    DataChecker(report).Run();
    lines = report.Lines();
  }
  platform::Backend::Install(nullptr);
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  if (lines.empty()) return kExitOk;
  std::fprintf(stderr, "halvo-pack: %zu problem(s) in %s\n", lines.size(), folder.c_str());
  return kExitRefused;
}

}  // namespace pack
