#pragma once

#include <string>
#include <string_view>

// Text rules shared by every layer. Strings are UTF-8. Names that come from
// outside (files, preferences, the MIDI system, USB, the network) are brought
// to NFC where they enter, so that canonically equivalent spellings compare
// equal; these helpers are the one place that decides equality.
namespace Platform::Text {

// NFC form of a UTF-8 string; invalid sequences become U+FFFD first.
std::string nfc(std::string_view utf8);

// Unicode canonical equivalence, case-sensitive.
bool equal(std::string_view a, std::string_view b);

// Canonical caseless match (full case folding, locale-independent).
bool equalIgnoringCase(std::string_view a, std::string_view b);

// Case-folded NFC key: two strings match ignoring case exactly when their keys are equal.
std::string caseKey(std::string_view utf8);

// Locale-independent lower case (full mapping, root locale).
std::string lowercased(std::string_view utf8);

// Whether the bytes are well-formed UTF-8 (no surrogates, no overlongs).
bool isValidUtf8(std::string_view bytes);

// Replaces each invalid UTF-8 sequence by U+FFFD (maximal subparts, as ICU does).
std::string repairedUtf8(std::string_view bytes);

// Text fit for one log line: each invalid sequence shown as U+FFFD, control
// characters (line breaks, tabs, C1 codes) left out.
std::string printable(std::string_view utf8);

// A name that someone else chose, fit to stand inside a sentence: printable,
// also without format characters (bidi overrides, invisible marks) that could
// hide or reorder the text around it, and cut to its first `limit` characters.
std::string printableName(std::string_view utf8, std::size_t limit);

}  // namespace Platform::Text
