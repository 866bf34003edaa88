/*
 * Turns a UTF-16 text into the character codes the layout counts, and one such code back into
 * Unicode. Without the wide interface both directions go through the platform's code page
 * conversion, so a two-byte code from ETextCharacters converts back in ECharacterToUnicode.
 */
#include "engine/graphics/glyph_codes.h"

#include <string>

#include "platform/codepage.h"

std::vector<uint32_t> ETextCharacters(const char16_t* text, bool wideInterface) {
  std::vector<uint32_t> codes;
  if (text == nullptr) return codes;
  const std::u16string_view wide(text);
  if (wideInterface) {
    codes.assign(wide.begin(), wide.end());
    return codes;
  }
  const std::string ansi = platform::WideToAnsi(wide);
  for (size_t i = 0; i < ansi.size(); ++i) {
    const auto byte = static_cast<uint8_t>(ansi[i]);
    // A lead byte at the very end stands alone.
    if (platform::IsAnsiLeadByte(byte) && i + 1 < ansi.size()) {
      // A lead byte L with trail T gives L * 256 + T, and ++i consumes the trail so the loop does
      // not count it again.
      codes.push_back(uint32_t{byte} << 8 | static_cast<uint8_t>(ansi[++i]));
    } else {
      codes.push_back(byte);
    }
  }
  return codes;
}

char32_t ECharacterToUnicode(uint32_t code, bool wideInterface) {
  if (wideInterface) return code;
  char bytes[2];
  size_t count = 0;
  // Codes above 0xFF split back into lead then trail byte; any other code, including a lone lead
  // byte, converts as one byte.
  if (code > 0xFF) bytes[count++] = static_cast<char>(code >> 8);
  bytes[count++] = static_cast<char>(code & 0xFF);
  const std::u16string wide = platform::AnsiToWide(std::string_view(bytes, count));
  return wide.empty() ? U'\0' : wide[0];
}
