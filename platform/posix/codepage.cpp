// Code page 932 conversions through glibc's iconv ("CP932", which keeps
// 0x5C and 0x7E as ASCII and maps the vendor rows the way the desktop does).
// UTF-8 and UTF-16 are converted by hand: both are fixed formats and need
// no tables.
#include "platform/codepage.h"

#include <errno.h>
#include <iconv.h>

namespace platform {
namespace {

constexpr char16_t kAnsiDefaultChar = u'\u30FB';  // the code page's default character
constexpr char16_t kReplacementChar = u'\uFFFD';
constexpr char kWideDefaultChar = '?';

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// One pair of converters per thread: iconv_t keeps shift state and must not
// be shared between threads.
class Converters {
 public:
  Converters()
      : toWide_(iconv_open("UTF-16LE", "CP932")), toAnsi_(iconv_open("CP932", "UTF-16LE")) {}
  ~Converters() {
    if (toWide_ != kNoConverter) iconv_close(toWide_);
    if (toAnsi_ != kNoConverter) iconv_close(toAnsi_);
  }
  Converters(const Converters&) = delete;
  Converters& operator=(const Converters&) = delete;

  iconv_t ToWide() const { return toWide_; }
  iconv_t ToAnsi() const { return toAnsi_; }

 private:
  iconv_t toWide_;
  iconv_t toAnsi_;
};

Converters& ThreadConverters() {
  thread_local Converters converters;
  return converters;
}

bool IsAnsiTrailByte(uint8_t byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// Runs iconv over as much of the input as converts cleanly, appending the
// output. Returns the number of input bytes consumed; stops at the first byte
// the converter rejects (or at the end).
size_t ConvertRun(iconv_t cd, const char* in, size_t inLength, std::string& out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* inPtr = const_cast<char*>(in);
  size_t inLeft = inLength;
  char buffer[1024];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof(buffer);
    const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buffer, sizeof(buffer) - outLeft);
    if (result == static_cast<size_t>(-1) && errno != E2BIG) break;
  }
  return inLength - inLeft;
}

// Used when iconv has no code page 932 converter: ASCII and half-width
// katakana are computed, everything else is the default character.
char16_t FallbackAnsiChar(uint8_t byte) {
  if (byte < 0x80) return byte;
  if (byte >= 0xA1 && byte <= 0xDF) return static_cast<char16_t>(0xFF61 + (byte - 0xA1));
  return kAnsiDefaultChar;
}

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

bool IsAnsiLeadByte(uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

std::u16string AnsiToWide(std::string_view ansi) {
  std::u16string wide;
  wide.reserve(ansi.size());
  const iconv_t cd = ThreadConverters().ToWide();
  if (cd == kNoConverter) {
    for (size_t i = 0; i < ansi.size(); ++i) {
      const uint8_t byte = static_cast<uint8_t>(ansi[i]);
      wide.push_back(FallbackAnsiChar(byte));
      // Skip a whole pair so the text after it stays in step.
      if (IsAnsiLeadByte(byte) && i + 1 < ansi.size() &&
          IsAnsiTrailByte(static_cast<uint8_t>(ansi[i + 1]))) {
        ++i;
      }
    }
    return wide;
  }
  std::string utf16;
  size_t i = 0;
  while (i < ansi.size()) {
    utf16.clear();
    i += ConvertRun(cd, ansi.data() + i, ansi.size() - i, utf16);
    for (size_t k = 0; k + 1 < utf16.size(); k += 2) {
      wide.push_back(static_cast<char16_t>(static_cast<uint8_t>(utf16[k]) |
                                           (static_cast<uint8_t>(utf16[k + 1]) << 8)));
    }
    if (i >= ansi.size()) break;
    // A bad spot. A lead byte followed by a trail byte is one character the
    // code page lacks; any other byte (a lead byte at the end or before a
    // non-trail byte included) is bad on its own, and the next byte starts
    // afresh.
    const bool pair = IsAnsiLeadByte(static_cast<uint8_t>(ansi[i])) && i + 1 < ansi.size() &&
                      IsAnsiTrailByte(static_cast<uint8_t>(ansi[i + 1]));
    wide.push_back(kAnsiDefaultChar);
    i += pair ? 2 : 1;
  }
  return wide;
}

std::string WideToAnsi(std::u16string_view wide) {
  std::string ansi;
  ansi.reserve(wide.size() * 2);
  const iconv_t cd = ThreadConverters().ToAnsi();
  std::string utf16;
  utf16.reserve(wide.size() * 2);
  for (char16_t unit : wide) {
    utf16.push_back(static_cast<char>(unit & 0xFF));
    utf16.push_back(static_cast<char>(unit >> 8));
  }
  size_t i = 0;  // in code units
  while (i < wide.size()) {
    if (cd == kNoConverter) {
      if (wide[i] < 0x80) {
        ansi.push_back(static_cast<char>(wide[i]));
        ++i;
        continue;
      }
    } else {
      i += ConvertRun(cd, utf16.data() + 2 * i, utf16.size() - 2 * i, ansi) / 2;
      if (i >= wide.size()) break;
    }
    // A character the code page lacks; a surrogate pair is one character.
    const bool pair =
        IsHighSurrogate(wide[i]) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1]);
    ansi.push_back(kWideDefaultChar);
    i += pair ? 2 : 1;
  }
  return ansi;
}

std::string AnsiToUtf8(std::string_view ansi) { return WideToUtf8(AnsiToWide(ansi)); }

std::string Utf8ToAnsi(std::string_view utf8) { return WideToAnsi(Utf8ToWide(utf8)); }

std::string WideToUtf8(std::u16string_view wide) {
  std::string utf8;
  utf8.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t cp = wide[i];
    if (IsHighSurrogate(cp) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1])) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(cp) || IsLowSurrogate(cp)) {
      cp = kReplacementChar;  // a lone surrogate has no UTF-8 form
    }
    AppendUtf8(utf8, cp);
  }
  return utf8;
}

std::u16string Utf8ToWide(std::string_view utf8) {
  std::u16string wide;
  wide.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const uint8_t lead = static_cast<uint8_t>(utf8[i]);
    size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
      wide.push_back(lead);
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, cp = lead & 0x07, minimum = 0x10000;
    }
    // Take as many continuation bytes as belong to the sequence; a broken
    // sequence becomes one replacement character and reading resumes at
    // the first byte that does not belong to it.
    size_t taken = 1;
    while (length != 0 && taken < length && i + taken < utf8.size() &&
           (static_cast<uint8_t>(utf8[i + taken]) & 0xC0) == 0x80) {
      cp = (cp << 6) | (static_cast<uint8_t>(utf8[i + taken]) & 0x3F);
      ++taken;
    }
    i += taken;
    if (length == 0 || taken != length || cp < minimum || cp > 0x10FFFF || IsHighSurrogate(cp) ||
        IsLowSurrogate(cp)) {
      wide.push_back(kReplacementChar);
    } else if (cp >= 0x10000) {
      cp -= 0x10000;
      wide.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      wide.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      wide.push_back(static_cast<char16_t>(cp));
    }
  }
  return wide;
}

}  // namespace platform
