#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

// Why a SoundSwitch project file could not be read: a short lower-case phrase
// that callers set inside a sentence of their own. A phrase that names a place
// in a file ends in " at byte " and the offset.
class ReadError : public std::exception {
public:
    explicit ReadError(std::string description) : text(std::move(description)) {}
    ReadError(std::string_view phrase, int64_t offset)
        : text(std::string(phrase) + " at byte " + std::to_string(offset)) {}

    const std::string& description() const noexcept { return text; }
    const char* what() const noexcept override { return text.c_str(); }

private:
    std::string text;
};
