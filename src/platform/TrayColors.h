#pragma once

#include <QAbstractNativeEventFilter>
#include <QColor>
#include <QObject>

#include <optional>

namespace Platform {

// What an X11 system tray (XEmbed) says of itself: the colour it asks its
// icons to take (_NET_SYSTEM_TRAY_COLORS, which not every tray sets) and
// whether its icons are drawn with an alpha channel (_NET_SYSTEM_TRAY_VISUAL
// of depth 32: then the screen behind an icon can't be read back). Away from
// X11, or without a tray, it knows nothing.
class TrayColors final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    struct Announced {
        std::optional<QColor> foreground;
        bool translucent = false;

        bool operator==(const Announced&) const = default;
    };

    // Watches the tray's properties and a tray that comes or goes.
    explicit TrayColors(QObject* parent = nullptr);
    ~TrayColors() override;

    Announced announced() const { return announced_; }

    // Reads the tray again. Qt's tray icon, once shown, watches the tray
    // through the same connection and replaces what was asked of it before.
    void refresh() { followManager(); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void followManager();

private:
    Announced read() const;

    void* connection_ = nullptr;
    quint32 selection_ = 0;
    quint32 colorsAtom_ = 0;
    quint32 visualAtom_ = 0;
    quint32 manager_ = 0;
    Announced announced_;
};

}  // namespace Platform
