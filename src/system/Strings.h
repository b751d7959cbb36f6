#pragma once

#include <filesystem>
#include <string_view>

namespace System {

// The text without white space and line breaks (the Unicode White_Space set)
// at either end; what lies between stays as it is.
std::string_view trimmed(std::string_view utf8);

// The path without ".", ".." and a trailing separator, so that two spellings
// of one folder compare equal. Links are not followed.
std::filesystem::path standardized(const std::filesystem::path& path);

}  // namespace System
