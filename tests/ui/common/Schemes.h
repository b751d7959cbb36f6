#pragma once

#include <QColor>
#include <QPalette>
#include <QStringList>

// Two desktop colour schemes to try the views in: the light one the
// application shows on a plain desktop (Fusion's own palette), and a dark one,
// qt6ct's "darker" scheme, as its colour file lists it.
namespace Schemes {

// A palette from a qt6ct colour file's list of colours, in its order of roles.
inline QPalette fromList(const QString& active, const QString& disabled) {
    static const QPalette::ColorRole roles[] = {
        QPalette::WindowText,
        QPalette::Button,
        QPalette::Light,
        QPalette::Midlight,
        QPalette::Dark,
        QPalette::Mid,
        QPalette::Text,
        QPalette::BrightText,
        QPalette::ButtonText,
        QPalette::Base,
        QPalette::Window,
        QPalette::Shadow,
        QPalette::Highlight,
        QPalette::HighlightedText,
        QPalette::Link,
        QPalette::LinkVisited,
        QPalette::AlternateBase,
        QPalette::NoRole,
        QPalette::ToolTipBase,
        QPalette::ToolTipText,
        QPalette::PlaceholderText,
    };
    QPalette palette;
    const auto set = [&](QPalette::ColorGroup group, const QString& list) {
        const QStringList colours = list.split(QStringLiteral(", "));
        for (int i = 0; i < colours.size(); ++i)
            if (roles[i] != QPalette::NoRole) palette.setColor(group, roles[i], QColor(colours[i]));
    };
    set(QPalette::Active, active);
    set(QPalette::Inactive, active);
    set(QPalette::Disabled, disabled);
    return palette;
}

inline QPalette dark() {
    return fromList(
        "#ffffffff, #ff424245, #ff979797, #ff5e5c5b, #ff302f2e, #ff4a4947, #ffffffff, #ffffffff, #ffffffff, "
        "#ff3d3d3d, #ff222020, #ffe7e4e0, #ff12608a, #fff9f9f9, #ff0986d3, #ffa70b06, #ff5c5b5a, #ffffffff, "
        "#ff3f3f36, #ffffffff, #80ffffff",
        "#ff808080, #ff424245, #ff979797, #ff5e5c5b, #ff302f2e, #ff4a4947, #ff808080, #ffffffff, #ff808080, "
        "#ff3d3d3d, #ff222020, #ffe7e4e0, #ff12608a, #ff808080, #ff0986d3, #ffa70b06, #ff5c5b5a, #ffffffff, "
        "#ff3f3f36, #ffffffff, #80ffffff");
}

// Fusion's standard palette: window #efefef, accent #308cc6, links blue.
inline QPalette light() {
    const QColor window(239, 239, 239);
    QPalette palette(Qt::black, window, window.lighter(150), window.darker(150), window.darker(130), Qt::black,
                     Qt::white);
    palette.setColor(QPalette::Highlight, QColor(48, 140, 198));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, Qt::blue);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(190, 190, 190));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(145, 145, 145));
    return palette;
}

}  // namespace Schemes
