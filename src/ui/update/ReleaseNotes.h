#pragma once

#include <string>
#include <string_view>
#include <vector>

class QTextDocument;

// A release's notes as the feed gives them: one entry per line, "#" lines
// are headings, "- " and "* " lines are bullet items, and inside a line only
// inline Markdown (emphasis, strong, code, links) counts.
namespace ReleaseNotes {

struct Line {
    enum class Kind { heading, item, text };
    Kind kind = Kind::text;
    std::string text;
    bool operator==(const Line&) const = default;
};

// The notes split at line feeds (a carriage return before one belongs to the
// line break), each piece trimmed of spaces and tabs; blank pieces give
// nothing. Headings lose every leading "#"; items lose their marker and
// start with a capital.
std::vector<Line> lines(std::string_view notes);

// One line's inline Markdown as styled text in `document`, which is cleared
// first. Block syntax at the line's start ("1. ", "> ", "---", …) stays
// literal text, links other than http and https stay plain text, and a line
// the parser makes nothing of is shown unstyled: no text is ever dropped.
void inlineInto(QTextDocument& document, const std::string& text);

}  // namespace ReleaseNotes
