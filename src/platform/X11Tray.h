#pragma once

#include <QAbstractNativeEventFilter>
#include <QColor>
#include <QObject>

#include <optional>

namespace Platform {

// The X11 system tray (XEmbed) of the application's screen: whether one is
// there, the colour it asks its icons to take (_NET_SYSTEM_TRAY_COLORS,
// which not every tray sets) and whether its icons are drawn with an alpha
// channel (_NET_SYSTEM_TRAY_VISUAL of depth 32: then the screen behind an
// icon can't be read back). A tray that comes, goes or changes its colours
// is followed. Away from X11 there is none.
class X11Tray final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    struct Announced {
        std::optional<QColor> foreground;
        bool translucent = false;

        bool operator==(const Announced&) const = default;
    };

    explicit X11Tray(QObject* parent = nullptr);
    ~X11Tray() override;

    bool present() const { return manager_ != 0; }
    Announced announced() const { return announced_; }

    // Reads the tray again. To be called once Qt's own tray icon has turned
    // to the tray: it replaces what the application asked of the tray's
    // window before.
    void refresh() { followManager(); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void followManager();

private:
    Announced read() const;

    void* connection_ = nullptr;
    int screen_ = 0;
    quint32 selection_ = 0;
    quint32 managerAtom_ = 0;
    quint32 colorsAtom_ = 0;
    quint32 visualAtom_ = 0;
    quint32 manager_ = 0;
    Announced announced_;
};

}  // namespace Platform
