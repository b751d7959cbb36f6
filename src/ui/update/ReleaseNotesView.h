#pragma once

#include <QWidget>

#include <string>

class QVBoxLayout;

// A release's notes: headings in semibold, bullet items, text lines, each
// line's inline Markdown styled, every line selectable.
class ReleaseNotesView : public QWidget {
    Q_OBJECT

public:
    explicit ReleaseNotesView(QWidget* parent = nullptr);
    // Rebuilds the lines only when the notes changed.
    void setNotes(const std::string& notes);

private:
    std::string notes_;
    QVBoxLayout* column_;
};
