#pragma once

#include "platform/Text.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// Equality of message values: text by canonical equivalence (Platform::Text::equal),
// lists element by element, an absent optional equal only to an absent one,
// everything else by ==. Every operator== of the messages goes through here.
namespace SameValue {

// All overloads are declared first, so that each one finds the others
// whatever the nesting (an optional list of lists of optional texts).
bool same(const std::string& a, const std::string& b);
bool same(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b);
template <class T>
bool same(const T& a, const T& b);
template <class T>
bool same(const std::optional<T>& a, const std::optional<T>& b);
template <class T>
bool same(const std::vector<T>& a, const std::vector<T>& b);

inline bool same(const std::string& a, const std::string& b) { return Platform::Text::equal(a, b); }

template <class T>
bool same(const T& a, const T& b) {
    return a == b;
}

template <class T>
bool same(const std::optional<T>& a, const std::optional<T>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a.has_value() || same(*a, *b);
}

template <class T>
bool same(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same(a[i], b[i])) return false;
    }
    return true;
}

// Maps by their entries, whatever the spelling of canonically equivalent keys.
inline bool same(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
    if (a.size() != b.size()) return false;
    const auto normalized = [](const std::map<std::string, std::string>& map) {
        std::map<std::string, std::string> out;
        for (const auto& [key, value] : map) out.emplace(Platform::Text::nfc(key), Platform::Text::nfc(value));
        return out;
    };
    return normalized(a) == normalized(b);
}

}  // namespace SameValue
