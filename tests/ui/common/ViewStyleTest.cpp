#include "ui/common/ViewStyle.h"

#include "ui/common/Contrast.h"
#include "ui/common/Schemes.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

QColor at(QColor colour, double opacity, const QColor& behind) {
    colour.setAlphaF(static_cast<float>(opacity));
    return Contrast::over(colour, behind);
}

// The colours that stand on others, in a light and a dark scheme: each stands
// at least as far from what lies behind it as it must, and in the light
// scheme, where the palette's own colours already do, each is that colour.
TEST(ViewStyle, ColoursStandOutFromWhatLiesBehindThem) {
    for (const bool dark : {false, true}) {
        const QPalette p = dark ? Schemes::dark() : Schemes::light();
        const QColor window = p.color(QPalette::Window);
        const ViewStyle::TintedCard card = ViewStyle::tintedCard(p);
        const ViewStyle::ProminentLook button = ViewStyle::prominentLook(p);
        const struct {
            const char* what;
            QColor colour, behind;
            double minimum;
            // What the light scheme shows, as it always did.
            std::optional<QColor> light;
        } cases[] = {
            {"accent symbol on the window", ViewStyle::accent(p), window, 3.0, p.color(QPalette::Highlight)},
            {"accent symbol on the offer card", ViewStyle::accent(p, card.fill), card.fill, 3.0, std::nullopt},
            {"release-note link on the window", ViewStyle::link(p, window), window, 4.5, p.color(QPalette::Link)},
            {"release-note link on the offer card", ViewStyle::link(p, card.fill), card.fill, 4.5,
             p.color(QPalette::Link)},
            {"offer card's fill", card.fill, window, 1.10, at(p.color(QPalette::Highlight), 0.1, window)},
            {"offer card's edge", card.edge, window, 1.35, at(p.color(QPalette::Highlight), 0.3, window)},
            {"prominent button's text", button.text, button.fill, 3.0, QColor(Qt::white)},
        };
        for (const auto& c : cases) {
            const std::string name = std::string(dark ? "dark: " : "light: ") + c.what;
            EXPECT_GE(Contrast::ratio(c.colour, c.behind), c.minimum) << name;
            if (!dark && c.light) {
                EXPECT_EQ(c.colour, *c.light) << name;
            }
        }
        // The symbols of the dark scheme's accent moved just far enough, and kept its hue.
        if (dark) {
            EXPECT_LT(Contrast::ratio(ViewStyle::accent(p), window), 3.1);
            EXPECT_NEAR(ViewStyle::accent(p).hslHue(), p.color(QPalette::Highlight).hslHue(), 4);
        }

        // A disabled prominent button reads as disabled: its text stands from
        // its fill less far than the enabled button's does, and no further
        // than the palette's disabled button text, or 2:1.
        const double enabled = Contrast::ratio(button.text, button.fill);
        const double disabled = Contrast::ratio(button.disabledText, button.disabledFill);
        const double most = std::max(2.0, Contrast::ratio(p.color(QPalette::Disabled, QPalette::ButtonText),
                                                          p.color(QPalette::Disabled, QPalette::Button)));
        EXPECT_LE(disabled, most + 0.05) << (dark ? "dark" : "light");
        EXPECT_LT(disabled, enabled / 2) << (dark ? "dark" : "light");
        if (!dark) {
            EXPECT_EQ(button.disabledText, at(Qt::white, 0.85, button.disabledFill));
        }
    }
}

// The named colours where they say a state, in a light and a dark scheme, on
// the window and on the fills they stand on: a text at least 4.5:1 from what
// lies behind it and a symbol at least 3:1, in the colour's own hue; where
// the colour stands so far already (green text on the dark window, 7.3:1), it
// is the colour itself.
TEST(ViewStyle, StateColoursStandOutInTheirOwnHue) {
    const struct {
        const char* name;
        QColor colour;
    } named[] = {
        {"green", ViewStyle::green()},
        {"orange", ViewStyle::orange()},
        {"yellow", ViewStyle::yellow()},
        {"red", ViewStyle::red()},
    };
    for (const bool dark : {false, true}) {
        const QPalette p = dark ? Schemes::dark() : Schemes::light();
        QColor tint = ViewStyle::orange();
        tint.setAlphaF(0.12f);
        const struct {
            const char* name;
            QColor colour;
        } behind[] = {
            {"the window", ViewStyle::window(p)},
            {"a faint box", ViewStyle::boxed(p, ViewStyle::primary(p, 0.05))},
            {"an orange card", ViewStyle::boxed(p, tint)},
        };
        for (const auto& colour : named) {
            for (const auto& under : behind) {
                const std::string where = std::string(dark ? "dark: " : "light: ") + colour.name + " on " + under.name;
                const QColor text = ViewStyle::stateText(colour.colour, under.colour);
                const QColor mark = ViewStyle::stateMark(colour.colour, under.colour);
                EXPECT_GE(Contrast::ratio(text, under.colour), 4.5) << where;
                EXPECT_GE(Contrast::ratio(mark, under.colour), 3.0) << where;
                EXPECT_NEAR(text.hsvHue(), colour.colour.hsvHue(), 2) << where;
                EXPECT_NEAR(mark.hsvHue(), colour.colour.hsvHue(), 2) << where;
                // No further than it must.
                if (text != colour.colour) {
                    EXPECT_LT(Contrast::ratio(text, under.colour), 4.7) << where;
                }
            }
        }
        if (dark) {
            EXPECT_EQ(ViewStyle::stateText(ViewStyle::green(), ViewStyle::window(p)), ViewStyle::green());
        }
    }
    // As measured on the light window: green text was 1.93:1, orange 1.86:1.
    const QColor light = Schemes::light().color(QPalette::Window);
    EXPECT_LT(Contrast::ratio(ViewStyle::green(), light), 2.0);
    EXPECT_NE(ViewStyle::stateText(ViewStyle::green(), light), ViewStyle::green());
}

}  // namespace
