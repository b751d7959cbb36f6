#pragma once

#include "ui/common/ViewStyle.h"

#include <QWidget>

#include <string>

class QVBoxLayout;

// A release's notes: headings in semibold, bullet items, text lines, each
// line's inline Markdown styled, every line selectable. Each link is a stop
// for Tab of its own, presented to assistive technologies as a link named by
// its text, and Return opens it.
class ReleaseNotesView : public QWidget {
    Q_OBJECT

public:
    explicit ReleaseNotesView(QWidget* parent = nullptr);
    // Rebuilds the lines only when the notes changed.
    void setNotes(const std::string& notes);
    // What the notes stand on, which their links must stand out from; the
    // window unless set.
    void setBackground(ViewStyle::Colour background);

private:
    void build();

    std::string notes_;
    ViewStyle::Colour background_;
    QVBoxLayout* column_;
};
