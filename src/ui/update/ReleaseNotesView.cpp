#include "ui/update/ReleaseNotesView.h"

#include "ui/common/ViewStyle.h"
#include "ui/update/ReleaseNotes.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

using ViewStyle::qtText;

namespace {

constexpr auto selectable = Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse;

// One line's styled text. The document already holds only web links.
QLabel* inlineLabel(const std::string& text, QWidget* parent) {
    QTextDocument document;
    document.setDefaultFont(parent->font());
    ReleaseNotes::inlineInto(document, text);
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(document.toHtml());
    label->setWordWrap(true);
    label->setTextInteractionFlags(selectable);
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString& link) {
        const QUrl url(link);
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            QDesktopServices::openUrl(url);
    });
    return label;
}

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
        if (QWidget* widget = item->widget()) widget->deleteLater();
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
        case Kind::item: {
            auto* item = new QWidget(this);
            auto* row = new QHBoxLayout(item);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(6);
            auto* bullet = ViewStyle::plainLabel(item);
            bullet->setText(QStringLiteral("•"));
            row->addWidget(bullet, 0, Qt::AlignTop);
            row->addWidget(inlineLabel(line.text, item), 1);
            column_->addWidget(item);
            break;
        }
        case Kind::text: column_->addWidget(inlineLabel(line.text, this)); break;
        }
    }
}
