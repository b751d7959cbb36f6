/*
 * Checks what inlineInto makes of one line of notes, by putting it into a fresh document and
 * writing that document back as a string with marks for its styles. The tests compare only these
 * strings, so a lost character, a missing style and an unwanted one all show up as a difference.
 * The marks are not Markdown's own: bold has one star and italic has underscores, which is why
 * "*word*" is expected back as "_word_".
 */
#include "ui/update/ReleaseNotes.h"

#include "support/TestApplication.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

namespace {

// The document's text with its styles marked: _italic_, *bold*, `code`,
// [text](link).
std::string marked(const QTextDocument& document) {
    QString out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // A line that became two paragraphs gets a newline here, which no expected string has.
        if (block != document.begin()) out += u'\n';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            QString text = fragment.text();
            // Either sign is enough for code: a fixed-pitch format or the family "monospace".
            if (format.fontFixedPitch() || format.fontFamilies().toStringList().contains(u"monospace"))
                text = u'`' + text + u'`';
            // Marks go on from the inside out, code first and the link last, so text both bold and
            // italic would read _*text*_.
            if (format.fontWeight() >= QFont::Bold) text = u'*' + text + u'*';
            if (format.fontItalic()) text = u'_' + text + u'_';
            if (format.fontStrikeOut()) text = u'~' + text + u'~';
            if (format.isAnchor())
                text = QStringLiteral("[") + text + QStringLiteral("](") + format.anchorHref() + QStringLiteral(")");
            out += text;
        }
    }
    return out.toStdString();
}

std::string rendered(const std::string& line) {
    // Qt's fonts need a QGuiApplication, so it has to exist before the document is filled.
    testApp<QGuiApplication>();
    QTextDocument document;
    ReleaseNotes::inlineInto(document, line);
    return marked(document);
}

TEST(ReleaseNotesInline, StylesInlineMarkdown) {
    // A bare address is expected without brackets: it stays plain text, and only a written-out
    // link becomes an anchor.
    const std::pair<std::string, std::string> cases[] = {
        {"a *word* here", "a _word_ here"},
        {"**strong** start", "*strong* start"},
        {"run `make` now", "run `make` now"},
        {"see [the notes](https://example.com/n)", "see [the notes](https://example.com/n)"},
        {"plain text", "plain text"},
        {"_under_ ~~gone~~ https://example.com", "_under_ ~gone~ https://example.com"},
        {"*emphasis* first", "_emphasis_ first"},
        {"[link](http://localhost/x) first", "[link](http://localhost/x) first"},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(rendered(line), expected) << line;
}

// A line is one paragraph of inline text: what would open a block at its
// start stays as written, and nothing is lost.
TEST(ReleaseNotesInline, BlockSyntaxStaysLiteral) {
    // Each expected string equals its input. Anything read as Markdown or HTML would lose its
    // markers or gain marks: "> quoted" as a quote would come back as "quoted".
    const std::pair<std::string, std::string> cases[] = {
        {"1. x", "1. x"},
        {"2) y", "2) y"},
        {"> quoted", "> quoted"},
        {"# not a heading", "# not a heading"},
        {"- dash", "- dash"},
        {"+ plus", "+ plus"},
        {"* star", "* star"},
        {"*", "*"},
        {"---", "---"},
        {"***", "***"},
        {"___", "___"},
        {"```", "```"},
        {"```swift", "```swift"},
        {"~~~", "~~~"},
        {"[ref]: https://example.com", "[ref]: https://example.com"},
        {"    four spaces", "    four spaces"},
        {"<b>not html</b>", "<b>not html</b>"},
        {"<!-- hidden? -->", "<!-- hidden? -->"},
        {"| a | b |", "| a | b |"},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(rendered(line), expected) << line;
}

// Only web links stay links; an image shows its description.
TEST(ReleaseNotesInline, KeepsOnlyWebLinksAndTheTextOfImages) {
    // A link with another scheme keeps its words and loses its target: had it stayed an anchor,
    // marked() would have written "[this](file:…)".
    EXPECT_EQ(rendered("run [this](file:///etc/passwd) or [that](x-apple.systempreferences:foo)"), "run this or that");
    EXPECT_EQ(rendered("a ![diagram of the flow](https://example.com/d.png) here"), "a diagram of the flow here");
}

}  // namespace
