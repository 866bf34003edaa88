#pragma once
// Command-line text for the description record of image and music files:
// UTF-8 arguments as 16-bit text, and --tag NAME=VALUE arguments as tags.
#include <string>

#include "engine/core/strings.h"
#include "engine/media/qvi_tag_info.h"

namespace pack {

// Command-line text (UTF-8) as 16-bit text with CR LF line breaks.
EWideString TextArgument(const std::string& utf8);

// A --tag argument as a new tag (owned by the caller); null with *error
// set when the argument is not NAME=VALUE with a name of its own.
QVITag* ParseTagArgument(const std::string& argument, const char** error);

}  // namespace pack
