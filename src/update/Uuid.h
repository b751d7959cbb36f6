#pragma once

#include <string>
#include <string_view>

namespace Uuid {

// A new random (version 4) UUID in its standard text form: 36 characters,
// upper-case hexadecimal digits in groups 8-4-4-4-12.
std::string make();

// Whether the text is a UUID in the standard 8-4-4-4-12 form, either case.
bool isValid(std::string_view text);

}  // namespace Uuid
