#pragma once
// Character codes of a text as the text layout counts them. Through the
// wide interface every UTF-16 code unit is one character; without it the
// text goes through code page 932 and a lead byte forms one character with
// the byte after it (code = lead * 256 + trail).
#include <cstdint>
#include <vector>

std::vector<uint32_t> ETextCharacters(const char16_t* text, bool wideInterface);

// The Unicode character a code stands for, to ask the glyph service with.
char32_t ECharacterToUnicode(uint32_t code, bool wideInterface);
