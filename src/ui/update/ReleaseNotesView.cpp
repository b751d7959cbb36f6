#include "ui/update/ReleaseNotesView.h"

#include "ui/common/Accessibility.h"
#include "ui/common/ViewStyle.h"
#include "ui/update/ReleaseNotes.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <mutex>
#include <vector>

using ViewStyle::qtText;

namespace {

// Every line is a stop for Tab, so that a screen reader reads each one whole
// as the keyboard comes to it; a line's links are stops of their own after it.
void readByKeyboard(QLabel& line, bool links) {
    constexpr auto byMouse = Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse;
    line.setTextInteractionFlags(links ? byMouse | Qt::LinksAccessibleByKeyboard
                                       : byMouse | Qt::TextSelectableByKeyboard);
    // A label selectable by the keyboard alone takes the focus only by a click.
    line.setFocusPolicy(Qt::StrongFocus);
}

const QString bullet = QStringLiteral("•");
constexpr int bulletSpacing = 6;

void openLink(const QString& href) {
    const QUrl url(href);
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) QDesktopServices::openUrl(url);
}

// One link of a line: its text, its address, and where it stands in the line.
struct Link {
    QString text;
    QString href;
    int start = 0;
    int end = 0;
};

// The links of a document, each run of one address one link, coloured to
// stand out from what the notes stand on.
std::vector<Link> colourLinks(QTextDocument& document, const QColor& colour) {
    std::vector<Link> links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor()) continue;
            QTextCursor cursor(&document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            format.setForeground(colour);
            cursor.setCharFormat(format);
            const int end = fragment.position() + fragment.length();
            if (!links.empty() && links.back().href == format.anchorHref() && links.back().end == fragment.position()) {
                links.back().text += fragment.text();
                links.back().end = end;
            } else {
                links.push_back({fragment.text(), format.anchorHref(), fragment.position(), end});
            }
        }
    }
    return links;
}

class LinkLineInterface;

// A line with links: Tab stops at the line, read whole, then at each of its
// links in turn, and Return opens the one it stops at. Assistive
// technologies are told of each link as an object of its own.
class LinkLine final : public QLabel {
public:
    LinkLine(std::vector<Link> links, QWidget* parent);

    const std::vector<Link>& links() const { return links_; }
    // The link the keyboard is on; -1 when none.
    int focusedLink() const;
    // Where link `index` stands in the line, in the label's coordinates.
    QRect linkRect(int index) const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Tells assistive technologies which link has the focus, once the
    // focus event of the line itself has gone out.
    void followFocusedLink();

    std::vector<Link> links_;
};

// A link of a line, as assistive technologies see it: named by its text, a
// link, focused while the keyboard is on it, and pressing it opens it.
class LinkInterface final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    LinkInterface(LinkLine* line, int index) : line_(line), index_(index) {}

    bool isValid() const override { return line_ && index_ < static_cast<int>(line_->links().size()); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return line_ ? line_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(line_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!isValid() || t != QAccessible::Name) return {};
        return line_->links()[static_cast<size_t>(index_)].text;
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect local = line_->linkRect(index_);
        return QRect(line_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Link; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) return state;
        state.focusable = true;
        state.linked = true;
        state.focused = line_->hasFocus() && line_->focusedLink() == index_;
        state.invisible = !line_->isVisible();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (isValid() && action == pressAction()) openLink(line_->links()[static_cast<size_t>(index_)].href);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<LinkLine> line_;
    int index_;
};

// The line itself: its text, with its links as its children.
class LinkLineInterface final : public QAccessibleWidget {
public:
    explicit LinkLineInterface(LinkLine* line) : QAccessibleWidget(line, QAccessible::StaticText) {}
    ~LinkLineInterface() override {
        for (QAccessibleInterface* link : links_) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(link));
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return line()->text().isEmpty() ? QString() : plain();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return static_cast<int>(line()->links().size()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        while (static_cast<int>(links_.size()) <= index) {
            auto* link = new LinkInterface(line(), static_cast<int>(links_.size()));
            QAccessible::registerAccessibleInterface(link);
            links_.push_back(link);
        }
        return links_[static_cast<size_t>(index)];
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (size_t i = 0; i < links_.size(); ++i)
            if (links_[i] == child) return static_cast<int>(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i)
            if (child(i)->rect().contains(x, y)) return child(i);
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const int focused = line()->hasFocus() ? line()->focusedLink() : -1;
        return focused >= 0 ? child(focused) : nullptr;
    }

private:
    LinkLine* line() const { return static_cast<LinkLine*>(widget()); }
    QString plain() const {
        QTextDocument document;
        document.setHtml(line()->text());
        return document.toPlainText();
    }

    mutable std::vector<QAccessibleInterface*> links_;
};

QAccessibleInterface* linkLineInterface(const QString&, QObject* object) {
    if (auto* line = dynamic_cast<LinkLine*>(object)) return new LinkLineInterface(line);
    return nullptr;
}

LinkLine::LinkLine(std::vector<Link> links, QWidget* parent) : QLabel(parent), links_(std::move(links)) {
    // Installed before a line's interface is first asked for, and after the
    // application's own factory for widgets (the last installed is asked first).
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(linkLineInterface); });
}

int LinkLine::focusedLink() const {
    // The keyboard's link is the label's selection.
    const int start = selectionStart();
    if (start < 0) return -1;
    for (size_t i = 0; i < links_.size(); ++i)
        if (links_[i].start == start) return static_cast<int>(i);
    return -1;
}

QRect LinkLine::linkRect(int index) const {
    const Link& link = links_[static_cast<size_t>(index)];
    QTextDocument document;
    document.setDefaultFont(font());
    document.setDocumentMargin(0);
    document.setHtml(text());
    document.setTextWidth(contentsRect().width());
    // Laid out now: the lines are known only then.
    document.size();
    QRectF box;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const QPointF origin = layout->position();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int from = std::max(link.start, block.position() + line.textStart());
            const int to = std::min(link.end, block.position() + line.textStart() + line.textLength());
            if (from >= to) continue;
            const double left = line.cursorToX(from - block.position());
            const double right = line.cursorToX(to - block.position());
            box |= QRectF(origin.x() + left, origin.y() + line.y(), right - left, line.height());
        }
    }
    return box.toAlignedRect().translated(contentsRect().topLeft());
}

void LinkLine::focusInEvent(QFocusEvent* event) {
    QLabel::focusInEvent(event);
    // Come to by Tab, the line itself has the focus, no link yet; by
    // Shift+Tab from below, its last link.
    if (event->reason() == Qt::TabFocusReason) setSelection(0, 0);
    if (event->reason() == Qt::BacktabFocusReason) QLabel::focusNextPrevChild(false);
    followFocusedLink();
}

bool LinkLine::focusNextPrevChild(bool next) {
    const bool moved = QLabel::focusNextPrevChild(next);
    if (moved && hasFocus()) followFocusedLink();
    return moved;
}

void LinkLine::followFocusedLink() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            const int focused = focusedLink();
            if (!hasFocus() || focused < 0 || !QAccessible::isActive()) return;
            QAccessibleEvent event(this, QAccessible::Focus);
            event.setChild(focused);
            QAccessible::updateAccessibility(&event);
        },
        Qt::QueuedConnection);
}

// One line's styled text, as tall as its lines and starting at its top.
QLabel* inlineLabel(const std::string& text, const QColor& linkColour, QWidget* parent) {
    QTextDocument document;
    document.setDefaultFont(parent->font());
    ReleaseNotes::inlineInto(document, text);
    std::vector<Link> links = colourLinks(document, linkColour);
    const bool hasLinks = !links.empty();
    QLabel* label = hasLinks ? new LinkLine(std::move(links), parent) : new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(document.toHtml());
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    readByKeyboard(*label, hasLinks);
    QObject::connect(label, &QLabel::linkActivated, label, &openLink);
    return label;
}

// A bullet item: its text indented, the "•" drawn on the text's first line.
// The bullet is only drawn, so assistive technologies read the item's text
// alone rather than each bullet as a line of its own.
class BulletItem : public QWidget {
public:
    BulletItem(const std::string& text, const QColor& linkColour, QWidget* parent)
        : QWidget(parent), text_(inlineLabel(text, linkColour, this)) {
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

ReleaseNotesView::ReleaseNotesView(QWidget* parent)
    : QWidget(parent), background_(&ViewStyle::window), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(4);
    setFont(ViewStyle::callout(font()));
    // Another scheme colours the links anew.
    ViewStyle::followPalette(*this, [this] {
        if (column_->count() > 0) build();
    });
}

void ReleaseNotesView::setNotes(const std::string& notes) {
    if (notes == notes_ && column_->count() > 0) return;
    notes_ = notes;
    build();
}

void ReleaseNotesView::setBackground(ViewStyle::Colour background) {
    background_ = std::move(background);
    if (column_->count() > 0) build();
}

void ReleaseNotesView::build() {
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Gone from Tab's walk at once, not only when deleted.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const QPalette inherited = ViewStyle::inheritedPalette(*this);
    const QColor linkColour = ViewStyle::link(inherited, background_(inherited));
    using Kind = ReleaseNotes::Line::Kind;
    for (const auto& line : ReleaseNotes::lines(notes_)) {
        switch (line.kind) {
        case Kind::heading: {
            auto* heading = ViewStyle::plainLabel(this, true);
            heading->setText(qtText(line.text));
            heading->setFont(ViewStyle::weighted(font(), QFont::DemiBold));
            heading->setContentsMargins(0, 4, 0, 0);
            readByKeyboard(*heading, false);
            column_->addWidget(heading);
            break;
        }
        case Kind::item: column_->addWidget(new BulletItem(line.text, linkColour, this)); break;
        case Kind::text: column_->addWidget(inlineLabel(line.text, linkColour, this)); break;
        }
    }
    // Should the view be given more height than its lines take, the lines
    // keep their own heights and the rest stays empty under them.
    column_->addStretch();
    // Lines with links are reached by Tab where they read.
    Accessibility::readAsLaidOut(*this);
}
