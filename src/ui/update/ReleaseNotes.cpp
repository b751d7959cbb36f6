#include "ui/update/ReleaseNotes.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace ReleaseNotes {

namespace {

// Spaces and tabs: the tab and every space separator, never a line break.
bool isBlank(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }

std::string_view trimmed(std::string_view text) {
    auto length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c = 0;
        U8_NEXT(text.data(), next, length, c);
        if (!isBlank(c)) break;
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(text.data(), start, previous, c);
        if (!isBlank(c)) break;
        end = previous;
    }
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

// The first user-perceived character in upper case (full mapping, so "ß"
// becomes "SS"), the rest as it was.
std::string capitalised(std::string_view text) {
    if (text.empty()) return {};
    const auto whole = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    int32_t firstEnd = whole.moveIndex32(0, 1);
    if (U_SUCCESS(status)) {
        characters->setText(whole);
        characters->first();
        firstEnd = characters->next();
    }
    icu::UnicodeString first(whole, 0, firstEnd);
    first.toUpper(icu::Locale::getRoot());
    std::string out;
    first.toUTF8String(out);
    icu::UnicodeString(whole, firstEnd).toUTF8String(out);
    return out;
}

Line classify(std::string_view piece) {
    if (piece.front() == '#') {
        const size_t marks = std::min(piece.find_first_not_of('#'), piece.size());
        return {Line::Kind::heading, std::string(trimmed(piece.substr(marks)))};
    }
    if (piece.size() >= 2 && (piece[0] == '*' || piece[0] == '-') && piece[1] == ' ')
        return {Line::Kind::item, capitalised(piece.substr(2))};
    return {Line::Kind::text, std::string(piece)};
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpaceOrEnd(std::string_view text, size_t at) { return at >= text.size() || text[at] == ' ' || text[at] == '\t'; }

// A line of three or more of `mark`, with nothing but spaces and tabs between.
bool isRule(std::string_view text, char mark) {
    int marks = 0;
    for (const char c : text) {
        if (c == mark)
            ++marks;
        else if (c != ' ' && c != '\t')
            return false;
    }
    return marks >= 3;
}

// The line with a backslash before the one character that would open a
// block (heading, quote, list, rule, fence, link definition), so that the
// parser reads the whole line as one paragraph of inline text. A backslash
// before ASCII punctuation shows that character and nothing else.
std::string literalBlocks(std::string_view line) {
    std::string out(line);
    if (line.empty()) return out;
    const char first = line[0];
    auto escapeAt = [&out](size_t at) { out.insert(at, 1, '\\'); };
    switch (first) {
    case '#':
    case '>':
    case '-':
    case '+': escapeAt(0); return out;
    case '*':
    case '_':
        if ((first == '*' && isSpaceOrEnd(line, 1)) || isRule(line, first)) escapeAt(0);
        return out;
    case '`':
    case '~': {
        const size_t run = std::min(line.find_first_not_of(first), line.size());
        // Three backticks open a code fence unless a backtick follows, which
        // makes them inline code.
        if (run >= 3 && (first == '~' || line.find('`', run) == std::string_view::npos)) escapeAt(0);
        return out;
    }
    case '[':
        if (line.find("]:") != std::string_view::npos) escapeAt(0);
        return out;
    default: break;
    }
    if (isDigit(first)) {
        size_t digits = 0;
        while (digits < line.size() && isDigit(line[digits])) ++digits;
        if (digits <= 9 && digits < line.size() && (line[digits] == '.' || line[digits] == ')') &&
            isSpaceOrEnd(line, digits + 1))
            escapeAt(digits);
    }
    return out;
}

// CommonMark with ~~strikethrough~~ and without HTML. The GitHub dialect is
// left out on purpose: it would turn bare addresses into links and _x_ into
// underlined text.
constexpr int strikethrough = 0x0200;  // the parser's own flag; Qt names no constant for it alone
const QTextDocument::MarkdownFeatures markdownFeatures(QTextDocument::MarkdownDialectCommonMark |
                                                       QTextDocument::MarkdownNoHTML | strikethrough);

bool isWebLink(const QString& href) {
    const QString scheme = QUrl(href).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Links the system would hand to another program by their scheme become
// plain text; images become their description.
void keepTextAndWebLinks(QTextDocument& document) {
    struct Change {
        int position;
        int length;
        QTextCharFormat format;
        QString replacement;  // for an image
        bool image;
    };
    std::vector<Change> changes;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                const QString alt = format.property(QTextFormat::ImageAltText).toString();
                QTextCharFormat plain;
                changes.push_back({fragment.position(), fragment.length(), plain, alt, true});
            } else if (format.isAnchor() && !isWebLink(format.anchorHref())) {
                format.setAnchor(false);
                format.clearProperty(QTextFormat::AnchorHref);
                format.clearForeground();
                format.setFontUnderline(false);
                changes.push_back({fragment.position(), fragment.length(), format, {}, false});
            }
        }
    }
    // From the end, so that replacing an image keeps earlier positions.
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
        QTextCursor cursor(&document);
        cursor.setPosition(change->position);
        cursor.setPosition(change->position + change->length, QTextCursor::KeepAnchor);
        if (change->image)
            cursor.insertText(change->replacement, change->format);
        else
            cursor.setCharFormat(change->format);
    }
}

}  // namespace

std::vector<Line> lines(std::string_view notes) {
    std::vector<Line> out;
    size_t start = 0;
    while (start <= notes.size()) {
        size_t end = notes.find('\n', start);
        if (end == std::string_view::npos) end = notes.size();
        std::string_view piece = notes.substr(start, end - start);
        if (!piece.empty() && piece.back() == '\r' && end < notes.size()) piece.remove_suffix(1);
        piece = trimmed(piece);
        if (!piece.empty()) out.push_back(classify(piece));
        start = end + 1;
    }
    return out;
}

void inlineInto(QTextDocument& document, const std::string& text) {
    const QString whole = QString::fromStdString(text);
    // Leading white space stays as written; the parser would take four
    // spaces for a code block.
    qsizetype indent = 0;
    while (indent < whole.size() && (whole[indent] == u' ' || whole[indent] == u'\t')) ++indent;
    const QString rest = whole.mid(indent);

    document.clear();
    document.setMarkdown(QString::fromStdString(literalBlocks(rest.toStdString())), markdownFeatures);
    keepTextAndWebLinks(document);
    if (document.toPlainText().trimmed().isEmpty() && !rest.trimmed().isEmpty()) document.setPlainText(rest);
    if (indent > 0) QTextCursor(&document).insertText(whole.left(indent), QTextCharFormat());
}

}  // namespace ReleaseNotes
