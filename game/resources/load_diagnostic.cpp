/*
 * Writes one line per failed load to stderr, converting the path to UTF-8, treating a null path or
 * reason as empty, and flushing so the line appears at once.
 */
#include "game/resources/load_diagnostic.h"

#include <cstdio>
#include <string>

#include "platform/codepage.h"

void ReportLoadFailure(const char* ansiPath, const char* reasonUtf8) {
  const std::string line = "halvo: " + platform::AnsiToUtf8(ansiPath != nullptr ? ansiPath : "") +
                           ": " + (reasonUtf8 != nullptr ? reasonUtf8 : "") + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}
