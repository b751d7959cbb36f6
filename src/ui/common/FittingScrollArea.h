#pragma once

#include <QScrollArea>

// A vertical scroll area exactly as tall as its content at the width it is
// given, up to a limit; past the limit the content scrolls. Layouts ask it
// for its height at a width, so content that wraps is measured at the width
// it will have, in one pass, and never gets height it does not fill.
class FittingScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit FittingScrollArea(QWidget* content, QWidget* parent = nullptr);

    // The most height it takes, frame included; none by default.
    void setLimit(int limit);
    int limit() const { return limit_; }

    // Makes it a stop for Tab, under `name`, while its content is cut, so
    // that the keyboard scrolls it (arrows, Page Up and Page Down). It is no
    // stop by default: Tab goes to the controls in it, and it scrolls to
    // whichever has the focus.
    void scrollByKeyboard(const QString& name);

    // What the content needs at `width`, frame included, whatever the limit.
    int contentHeightForWidth(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showScrollBarOnlyWhenCut();

    int limit_ = QWIDGETSIZE_MAX;
    bool keyboard_ = false;
};
