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

}  // namespace
