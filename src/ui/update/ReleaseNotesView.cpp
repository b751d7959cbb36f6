#include "ui/update/ReleaseNotesView.h"

#include "ui/common/Accessibility.h"
#include "ui/common/ViewStyle.h"
#include "ui/update/ReleaseNotes.h"

#include <QDesktopServices>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

using ViewStyle::qtText;

namespace {

constexpr auto selectable = Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse;
const QString bullet = QStringLiteral("•");
constexpr int bulletSpacing = 6;

bool hasLink(const QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            if (fragment.fragment().charFormat().isAnchor()) return true;
    return false;
}

// A line with links: Tab stops at each of its links in turn (not first at
// the line, then at its first link), and Return opens the one it stops at.
class LinkLine final : public QLabel {
public:
    explicit LinkLine(QWidget* parent) : QLabel(parent) {}

protected:
    void focusInEvent(QFocusEvent* event) override {
        QLabel::focusInEvent(event);
        if (event->reason() == Qt::TabFocusReason) QLabel::focusNextPrevChild(true);
        if (event->reason() == Qt::BacktabFocusReason) QLabel::focusNextPrevChild(false);
    }
};

// One line's styled text, as tall as its lines and starting at its top. The
// document already holds only web links.
QLabel* inlineLabel(const std::string& text, QWidget* parent) {
    QTextDocument document;
    document.setDefaultFont(parent->font());
    ReleaseNotes::inlineInto(document, text);
    const bool links = hasLink(document);
    auto* label = links ? new LinkLine(parent) : new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(document.toHtml());
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextInteractionFlags(links ? selectable | Qt::LinksAccessibleByKeyboard : selectable);
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString& link) {
        const QUrl url(link);
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            QDesktopServices::openUrl(url);
    });
    return label;
}

// A bullet item: its text indented, the "•" drawn on the text's first line.
// The bullet is only drawn, so assistive technologies read the item's text
// alone rather than each bullet as a line of its own.
class BulletItem : public QWidget {
public:
    BulletItem(const std::string& text, QWidget* parent) : QWidget(parent), text_(inlineLabel(text, this)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(fontMetrics().horizontalAdvance(bullet) + bulletSpacing, 0, 0, 0);
        row->addWidget(text_);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        // On the first line's baseline, in the text's own font.
        const int baseline = text_->y() + text_->contentsRect().top() + text_->fontMetrics().ascent();
        painter.drawText(0, baseline, bullet);
    }

private:
    QLabel* text_;
};

}  // namespace

ReleaseNotesView::ReleaseNotesView(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(4);
    setFont(ViewStyle::callout(font()));
}

void ReleaseNotesView::setNotes(const std::string& notes) {
    if (notes == notes_ && column_->count() > 0) return;
    notes_ = notes;
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Gone from Tab's walk at once, not only when deleted.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    using Kind = ReleaseNotes::Line::Kind;
    for (const auto& line : ReleaseNotes::lines(notes)) {
        switch (line.kind) {
        case Kind::heading: {
            auto* heading = ViewStyle::plainLabel(this, true);
            heading->setText(qtText(line.text));
            heading->setFont(ViewStyle::weighted(font(), QFont::DemiBold));
            heading->setContentsMargins(0, 4, 0, 0);
            heading->setTextInteractionFlags(selectable);
            column_->addWidget(heading);
            break;
        }
        case Kind::item: column_->addWidget(new BulletItem(line.text, this)); break;
        case Kind::text: column_->addWidget(inlineLabel(line.text, this)); break;
        }
    }
    // Should the view be given more height than its lines take, the lines
    // keep their own heights and the rest stays empty under them.
    column_->addStretch();
    // Lines with links are reached by Tab where they read.
    Accessibility::readAsLaidOut(*this);
}
