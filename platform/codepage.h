#pragma once
// The ANSI code page of the game's data: 932 (Shift_JIS), converted to and
// from UTF-16 code units and UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// True for a byte that starts a double-byte character of code page 932
// (0x81-0x9F, 0xE0-0xFC).
bool IsAnsiLeadByte(uint8_t byte);

// Code page 932 to UTF-16. Bytes that do not form a character become U+30FB
// (the code page's default character); conversion never fails.
std::u16string AnsiToWide(std::string_view ansi);
// UTF-16 to code page 932. Characters the code page lacks become '?'.
std::string WideToAnsi(std::u16string_view wide);

std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);
std::string WideToUtf8(std::u16string_view wide);
std::u16string Utf8ToWide(std::string_view utf8);

}  // namespace platform
