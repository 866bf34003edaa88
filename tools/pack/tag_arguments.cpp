/*
 * Converts command-line UTF-8 into 16-bit text with CR LF line breaks, and splits --tag NAME=VALUE
 * arguments into new QVITag objects that the caller owns.
 */
#include "tag_arguments.h"

#include "platform/codepage.h"

namespace pack {

EWideString TextArgument(const std::string& utf8) {
  const std::u16string wide = platform::Utf8ToWide(utf8);
  std::u16string text;
  for (size_t i = 0; i < wide.size(); ++i) {
    // A lone LF gets a CR before it, so "a\nb" becomes "a\r\nb", while "a\r\nb" stays as it is.
    if (wide[i] == u'\n' && (i == 0 || wide[i - 1] != u'\r')) text += u'\r';
    text += wide[i];
  }
  return EWideString(std::u16string_view(text));
}

QVITag* ParseTagArgument(const std::string& argument, const char** error) {
  const size_t equals = argument.find('=');
  // Only the first '=' splits, so "a=b=c" gives name "a" and value "b=c". An empty value is
  // allowed.
  if (equals == std::string::npos || equals == 0) {
    *error = "--tag takes NAME=VALUE";
    return nullptr;
  }
  const std::string name = argument.substr(0, equals);
  for (char c : name) {
    // Bytes up to 0x20 cover space and control characters. UTF-8 bytes of 0x80 and above pass.
    if (static_cast<unsigned char>(c) <= 0x20) {
      *error = "a tag name cannot hold blanks";
      return nullptr;
    }
  }
  // name holds at least one character here, since equals is above zero.
  if (name[0] == '#') {
    *error = "a tag name cannot start with '#'";
    return nullptr;
  }
  auto* tag = new QVITag;
  tag->name = TextArgument(name);
  tag->value = TextArgument(argument.substr(equals + 1));
  return tag;
}

}  // namespace pack
