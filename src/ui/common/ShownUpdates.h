#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Keeps a view in step with its model while the view's window is on screen,
// and only then: a change that comes while the window is hidden is applied
// once, as the window shows, so hidden windows do no work (no layout, no size
// hints) for changes nobody sees.
class ShownUpdates : public QObject {
    Q_OBJECT

public:
    // `apply` shows the model's current state in `view`. Owned by the view.
    ShownUpdates(QWidget& view, std::function<void()> apply);

    // The model changed: applies now if the view's window is visible, else
    // when it next shows.
    void changed();

    // Applies at once a change missed while hidden (for a window that sizes
    // itself before it shows). Nothing when nothing was missed.
    void catchUp();

    // catchUp() for every view in `window`, the window included.
    static void catchUpWithin(QWidget& window);

    bool pending() const { return !waitingOn_.isNull(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();
    void stopWaiting();

    QWidget& view_;
    std::function<void()> apply_;
    // The window whose showing brings the missed change.
    QPointer<QWidget> waitingOn_;
};
