/*
 * These tests drive the update views against a fake updater, without a network or a real download.
 * A test sets the fake's public values, calls publish() to make a view on screen take them up,
 * then presses the view's own controls and reads back `updater.calls`, the ordered record of what
 * the view asked for. The fake does not move through the phases by itself, so each test sets the
 * next phase by hand. Two helpers find text in a rendered image, and a small class takes the place
 * of the web browser for links.
 */
#include "ui/update/UpdateBanner.h"
#include "ui/update/UpdateOffer.h"
#include "ui/update/UpdateSection.h"

#include "ui/common/BusyButton.h"

#include "support/TestApplication.h"
#include "ui/common/UiDriving.h"
#include "ui/update/FakeUpdater.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using Phase = UpdaterInterface::Phase;
using PadSet = UpdaterInterface::PadSet;
using Strings = std::vector<std::string>;

namespace {

class UpdateViews : public ::testing::Test {
protected:
    // Qt needs a QApplication before the first widget is built. The fixture's members are built
    // before this runs, so none of them may be a widget; each test makes its views in its own
    // body.
    void SetUp() override { testApp<QApplication>(); }

    FakeUpdater updater;
    PadSet pads;
    // Reads `pads` afresh at each call, so a test can connect a Pad after the view was built and
    // the view finds it at its next question.
    UpdateOffer::ConnectedPads connected = [this] { return pads; };
    // A fixed language and time zone, so that date texts do not depend on the machine that runs
    // the tests.
    DateTexts::Context dates{{}, "en_US", "UTC"};
};

// With `pads` empty there is nothing to ask about: the press goes straight to the updater, and the
// record "update:" has no Pad after its colon.
TEST_F(UpdateViews, UpdateWithoutPadsStartsAtOnce) {
    updater.availableValue = offeredRelease();
    UpdateOffer offer(updater, connected, false);
    ASSERT_EQ(offer.mainButton()->text(), "Update");
    offer.mainButton()->click();
    EXPECT_EQ(updater.calls, std::vector<std::string>{"update:"});
    EXPECT_EQ(offer.confirmation(), nullptr);
}

TEST_F(UpdateViews, UpdateWithPadsAsksAndActsOnThePadsOfThePress) {
    updater.availableValue = offeredRelease();
    QWidget window;
    auto* offer = new UpdateOffer(updater, connected, true, &window);
    // Set after the offer was built, so the box appears only if the offer asks `connected` at the
    // press rather than remembering the answer from its construction.
    pads = {1};
    offer->mainButton()->click();
    QMessageBox* box = offer->confirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Restart Ostrel Bridge to update?");
    EXPECT_EQ(box->informativeText(),
              "Ostrel Pad keeps its saved names and its MIDI; the names come back a few seconds after the restart.");
    ASSERT_EQ(box->buttons().size(), 2);
    EXPECT_TRUE(updater.calls.empty());

    // Cancel leaves everything as it was.
    for (QAbstractButton* button : box->buttons())
        if (button->text() == "Cancel") button->click();
    EXPECT_TRUE(updater.calls.empty());
    EXPECT_EQ(updater.phaseValue, Phase::idle());

    // The same offer must be able to ask a second time after Cancel. The box is fetched anew, as
    // the pointer from the first question may no longer be valid.
    offer->mainButton()->click();
    box = offer->confirmation();
    ASSERT_NE(box, nullptr);
    pads = {1, 2};  // another Pad connects while the question is open
    for (QAbstractButton* button : box->buttons())
        if (button->text() == "Update") button->click();
    // The set is fixed when the main button is pressed: Pad 2 arrived while the box was open, so
    // the call names Pad 1 alone and not both.
    EXPECT_EQ(updater.calls, std::vector<std::string>{"update:1"});
}

// A blocker takes precedence over the connected Pad: although `pads` holds 3, no box opens, since
// this press downloads and restarts nothing. The Pad is still passed along, as "update:3".
TEST_F(UpdateViews, WithABlockerTheDownloadStartsWithoutAsking) {
    updater.availableValue = offeredRelease();
    updater.blockerValue = "This copy can’t replace itself.";
    pads = {3};
    UpdateOffer offer(updater, connected, false);
    ASSERT_EQ(offer.mainButton()->text(), "Download");
    offer.mainButton()->click();
    EXPECT_EQ(offer.confirmation(), nullptr);
    EXPECT_EQ(updater.calls, std::vector<std::string>{"update:3"});
}

TEST_F(UpdateViews, EachDismissClearsOnlyItsOwnNotice) {
    updater.updatedFromValue = "1.9";
    updater.failedUpdateValue = "2.1";
    updater.phaseValue = Phase::failed("The disk is full.");
    UpdateBanner banner(updater, connected);
    // The buttons stand in the order updated-from, failed update, failure. Indexes shift as
    // notices go: pressing 1 removes the failed update, so the failure moves from 2 to 1 and the
    // second press on 1 reaches it; the updated-from notice stays at 0 until the last press.
    ASSERT_EQ(banner.dismissButtons().size(), 3u);
    EXPECT_EQ(banner.dismissButtons()[0]->toolTip(), "Dismiss");

    banner.dismissButtons()[1]->click();
    EXPECT_EQ(updater.calls, std::vector<std::string>{"dismissFailedUpdate"});
    EXPECT_EQ(updater.updatedFromValue, "1.9");
    ASSERT_EQ(banner.dismissButtons().size(), 2u);

    banner.dismissButtons()[1]->click();
    EXPECT_EQ(updater.calls.back(), "dismissFailure");
    EXPECT_EQ(updater.updatedFromValue, "1.9");

    banner.dismissButtons()[0]->click();
    EXPECT_EQ(updater.calls.back(), "dismissUpdatedFrom");
    EXPECT_TRUE(banner.isHidden());
}

TEST_F(UpdateViews, BannerTakesNoRoomWhenEmptyAndItsOfferStartsWithNotesHidden) {
    // In a shown panel, as the banner follows the updater while on screen.
    QWidget panel;
    auto& banner = *new UpdateBanner(updater, connected, &panel);
    panel.show();
    // isHidden() tells the widget's own state, whatever its parent's. A hidden widget gets no
    // space from a layout, which is what keeps an empty banner from leaving a gap.
    EXPECT_TRUE(banner.isHidden());
    EXPECT_EQ(banner.offer(), nullptr);

    updater.availableValue = offeredRelease();
    updater.publish();
    EXPECT_FALSE(banner.isHidden());
    UpdateOffer* offer = banner.offer();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->notesArea(), nullptr);
    ASSERT_NE(offer->notesButton(), nullptr);
    EXPECT_EQ(offer->notesButton()->text(), "What’s New");
    // The banner's offer has a button for the notes but none for skipping; the wider view, tested
    // further down, shows its notes at once and does have a skip button.
    EXPECT_EQ(offer->skipButton(), nullptr);

    offer->notesButton()->click();
    ASSERT_NE(offer->notesArea(), nullptr);
    EXPECT_FALSE(offer->notesArea()->isHidden());
    EXPECT_LE(offer->notesArea()->maximumHeight(), 160);
    EXPECT_EQ(offer->notesButton()->text(), "Hide What’s New");
    // Hidden again, and shown again: notes made anew, which a screen reader
    // finds showing.
    const FittingScrollArea* first = offer->notesArea();
    offer->notesButton()->click();
    EXPECT_EQ(offer->notesArea(), nullptr);
    offer->notesButton()->click();
    EXPECT_NE(offer->notesArea(), first);

    // Taken off offer and offered again: a new offer, notes hidden.
    updater.availableValue.reset();
    updater.publish();
    EXPECT_TRUE(banner.isHidden());
    updater.availableValue = offeredRelease();
    updater.publish();
    ASSERT_NE(banner.offer(), nullptr);
    EXPECT_FALSE(banner.offer()->showsNotes());
}

// The rows of ink in `image` between columns `left` and `right`: each
// row that holds a pixel of text.
std::vector<bool> inkRows(const QImage& image, int left, int right) {
    // One flag for each row of the image, all starting without ink. The columns are clamped to the
    // image, so a range reaching past an edge reads no pixel outside it, and a row's scan stops at
    // its first ink.
    std::vector<bool> rows(static_cast<std::size_t>(image.height()), false);
    for (int y = 0; y < image.height(); ++y)
        for (int x = std::max(0, left); x < std::min(right, image.width()) && !rows[static_cast<std::size_t>(y)]; ++x)
            rows[static_cast<std::size_t>(y)] = qAlpha(image.pixel(x, y)) > 128 && qGray(image.pixel(x, y)) < 128;
    return rows;
}

// The first run of ink rows from the top, as [first, last]; {-1, -1} without ink.
std::pair<int, int> firstInkBand(const std::vector<bool>& rows) {
    // -1 means no ink seen yet. For rows {no, yes, yes, no, yes}, `first` becomes 1, and the blank
    // row 3 ends the band at {1, 2}; the ink in row 4 belongs to a later band and is not looked
    // at.
    int first = -1;
    for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
        if (rows[static_cast<std::size_t>(y)] && first < 0) first = y;
        if (!rows[static_cast<std::size_t>(y)] && first >= 0) return {first, y - 1};
    }
    // Reached when no blank row ended the band: ink that runs to the bottom edge ends at the last
    // row, so {no, yes, yes} also gives {1, 2}.
    return {first, first < 0 ? -1 : static_cast<int>(rows.size()) - 1};
}

// Notes drawn as they read, in both views: the area is as tall as its notes
// up to its limit (then they scroll), no line is taller than its text, and
// each bullet stands on its item's first line.
TEST_F(UpdateViews, NotesAreAsTallAsTheyReadAndBulletsStandOnTheirFirstLine) {
    // Long enough to wrap. Six of these with a heading and a closing line are meant to exceed the
    // limits of both views, 160 and 200, which is why one `scrolls` flag per case serves both.
    const std::string longItem =
        "- Fewer reconnects on busy Wi-Fi networks, where a Pad used to drop its connection every few minutes";
    const struct {
        const char* name;
        std::string notes;
        bool scrolls;
    } cases[] = {
        {"one item", "- Fixes a crash when the Mac wakes from sleep", false},
        {"two items", "- Faster sync\n- Fewer reconnects", false},
        {"a heading and an item", "## Fixes\n- Faster sync", false},
        {"one sentence", "Bug fixes.", false},
        {"four lines", "## New\n- Faster sync\n- Fewer reconnects\nThanks to everyone who sent a log.", false},
        {"a long item that wraps", longItem, false},
        {"notes that scroll",
         "## New\n" + longItem + "\n" + longItem + "\n" + longItem + "\n" + longItem + "\n" + longItem + "\n" +
             longItem + "\nThanks.",
         true},
    };
    const struct {
        const char* name;
        bool compact;
        int width;
        int limit;
    } views[] = {{"panel", true, 308, 160}, {"Settings", false, 560, 200}};
    for (const auto& view : views) {
        for (const auto& c : cases) {
            const std::string where = std::string(view.name) + ", " + c.name;
            updater.availableValue = offeredRelease();
            updater.availableValue->notes = c.notes;
            UpdateOffer offer(updater, connected, view.compact);
            offer.setFixedWidth(view.width);
            // The compact view starts with its notes hidden, so notesArea() would be null below
            // without this press.
            if (view.compact) offer.notesButton()->click();
            offer.show();
            // Qt delivers layout requests as posted events, and one layout pass can cause another,
            // so a few turns are taken before anything is measured.
            for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
            // The offer is a window of its own here, with no layout around it to give it the
            // height its width calls for, so the test does that by hand.
            offer.resize(view.width, offer.heightForWidth(view.width));
            QCoreApplication::processEvents();

            QScrollArea* area = offer.notesArea();
            QWidget* notes = area->widget();
            // Measured at the viewport's width, as that is the width the text wraps in; the area
            // itself can be wider by its frame or scroll bar.
            const int needs = notes->heightForWidth(area->viewport()->width());
            EXPECT_EQ(area->height(), c.scrolls ? view.limit : needs) << where;
            EXPECT_EQ(area->verticalScrollBar()->isVisible(), c.scrolls) << where;

            // A bullet is drawn, not read as a line of its own.
            const Strings read = readingOrder(offer, true);
            EXPECT_EQ(std::count(read.begin(), read.end(), "•"), 0) << where;

            // Grabs the whole notes widget, including lines scrolled out of view, so that every
            // line can be examined. Cutting by geometry() below takes widget coordinates as image
            // pixels, which holds at a device pixel ratio of 1.
            const QImage drawn = notes->grab().toImage();
            for (QWidget* line : notes->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (line->isHidden()) continue;
                EXPECT_EQ(line->height(), line->heightForWidth(line->width())) << where;
                // An item: its text stands right of the bullet.
                QLabel* text = nullptr;
                // Only an item has a label that starts right of the line's left edge. A heading or
                // a plain sentence leaves `text` null and is passed over, as it has no bullet to
                // compare.
                for (QLabel* label : line->findChildren<QLabel*>())
                    if (label->x() > 0) text = label;
                if (text == nullptr) continue;
                const QRect box = line->geometry();
                // The text's left edge divides the line: ink left of it is the bullet, ink right
                // of it the words. Blank rows separate wrapped lines, so the first band on the
                // right is the item's first line alone.
                const auto bullet = firstInkBand(inkRows(drawn.copy(box), 0, text->x()));
                const auto firstLine = firstInkBand(inkRows(drawn.copy(box), text->x(), box.width()));
                ASSERT_GE(bullet.first, 0) << where;
                // The bullet's middle has to fall within the first line's ink. A bullet on rows 8
                // to 11 has its middle at 9, which fits text on rows 4 to 15; a bullet centered on
                // a wrapped item of two lines would fall below that band.
                const int middle = (bullet.first + bullet.second) / 2;
                EXPECT_GE(middle, firstLine.first) << where;
                EXPECT_LE(middle, firstLine.second) << where;
            }
        }
    }
}

// Where the test stands in for the system's web browser.
class Browser : public QObject {
    Q_OBJECT
public:
    // From here on QDesktopServices::openUrl() hands https addresses to open() below instead of
    // the system. Qt finds that method by its name, so it must stay invokable and the class needs
    // Q_OBJECT. Other schemes are not redirected.
    Browser() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    // The handler is registered for the whole process, so it is removed before the object it
    // points to goes away; later tests would otherwise inherit it.
    ~Browser() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    // The addresses in the order they were opened, repeats included, so a test can tell one press
    // from two.
    std::vector<std::string> opened;
    Q_INVOKABLE void open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }
};

// Every line of the notes is a stop for Tab, where a screen reader reads it
// whole, and each link in a line a stop after it, presented to assistive
// technologies as a link named by its text; Return opens the link that has
// the focus. Notes that scroll follow the keyboard from line to line, in the
// Settings window and in the panel once "What’s New" shows them.
TEST_F(UpdateViews, EveryLineOfTheNotesAndEachLinkIsReachedByTab) {
    Browser browser;
    updater.availableValue = offeredRelease();
    updater.availableValue->notes =
        "See [the release page](https://example.com/notes), [the guide](https://example.com/guide).\n"
        "Run [this](file:///etc/passwd).";
    UpdateOffer offer(updater, connected, false);
    offer.setFixedWidth(560);
    // Run again whenever the notes change, since new notes need a new height. The resize is inside
    // the loop because each turn can change the height that fits.
    const auto settle = [&offer] {
        offer.show();
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::processEvents();
            offer.resize(560, offer.heightForWidth(560));
        }
    };
    settle();
    // "Run this." is a stop as a line, but no stop for "this" follows it: the notes do not offer a
    // file: address as a link. The two https links each get one.
    EXPECT_EQ(tabWalk(offer, offer.mainButton()), (Strings{"Skip This Version", "See the release page, the guide.",
                                                           "the release page", "the guide", "Run this."}));
    offer.skipButton()->setFocus(Qt::TabFocusReason);
    // The line, read whole, before its links.
    pressKey(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(focusedObject(QApplication::focusWidget())->text(QAccessible::Name), "See the release page, the guide.");
    EXPECT_EQ(focusedObject(QApplication::focusWidget())->role(), QAccessible::StaticText);
    // The links are not widgets. The line keeps the widget focus while Tab moves through its
    // links, so what has the focus is asked of the accessible object, not of focusWidget().
    for (const std::string link : {"https://example.com/notes", "https://example.com/guide"}) {
        pressKey(QApplication::focusWidget(), Qt::Key_Tab);
        QAccessibleInterface* focused = focusedObject(QApplication::focusWidget());
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->role(), QAccessible::Link) << link;
        EXPECT_TRUE(focused->state().focused) << link;
        QWidget* shown = QApplication::focusWidget();
        EXPECT_FALSE(focused->rect().isEmpty()) << link;
        // Accessible rectangles are in screen coordinates, so the widget's box is mapped to the
        // screen before the two are compared.
        EXPECT_TRUE(QRect(shown->mapToGlobal(QPoint(0, 0)), shown->size()).contains(focused->rect())) << link;
        pressKey(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(browser.opened.back(), link);
    }
    // An assistive technology presses a link as it presses a button.
    QAccessibleInterface* line = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
    // The focus widget is still the line, which is why its accessible object has the two links as
    // children.
    ASSERT_EQ(line->childCount(), 2);
    EXPECT_EQ(line->child(0)->text(QAccessible::Name), "the release page");
    line->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The first link was pressed while the keyboard's place was on the second, so the third entry
    // repeats the first address: the action follows the link it was called on, not the focus.
    EXPECT_EQ(browser.opened, (std::vector<std::string>{"https://example.com/notes", "https://example.com/guide",
                                                        "https://example.com/notes"}));

    // Notes that scroll: Tab goes from line to line, and the notes scroll to
    // each; the area is no stop of its own.
    std::string notes = "## New";
    Strings lines{"New"};
    for (int i = 0; i < 20; ++i) {
        notes += "\n- faster sync of large venues, line " + std::to_string(i);
        lines.push_back("Faster sync of large venues, line " + std::to_string(i));
    }
    updater.availableValue->notes = notes;
    updater.publish();
    settle();
    Strings walked{"Skip This Version"};
    walked.insert(walked.end(), lines.begin(), lines.end());
    EXPECT_EQ(tabWalk(offer, offer.mainButton()), walked);
    // An ASSERT in a lambda leaves the lambda, not the test. It comes first because mapTo() needs
    // the viewport to be an ancestor of the focused widget, which holds once that widget is known
    // to be inside the notes.
    const auto expectScrolledTo = [](UpdateOffer& view) {
        QWidget* focus = QApplication::focusWidget();
        QScrollArea* area = view.notesArea();
        ASSERT_TRUE(focus && area->widget()->isAncestorOf(focus));
        EXPECT_TRUE(
            area->viewport()->rect().contains(QRect(focus->mapTo(area->viewport(), QPoint(0, 0)), focus->size())))
            << accessibleName(focus);
    };
    offer.skipButton()->setFocus(Qt::TabFocusReason);
    // One Tab for the heading and one for each of the 20 items makes 21. After each, the whole
    // line must lie inside the viewport, not just a part of it.
    for (int i = 0; i < 21; ++i) {
        pressKey(QApplication::focusWidget(), Qt::Key_Tab);
        expectScrolledTo(offer);
    }
    EXPECT_EQ(offer.notesArea()->focusPolicy(), Qt::NoFocus);

    // In the panel, notes that scroll, as soon as "What’s New" shows them.
    updater.availableValue->notes = "See [the release page](https://example.com/notes).\n" + notes;
    UpdateOffer compact(updater, connected, true);
    compact.setFixedWidth(308);
    compact.show();
    compact.notesButton()->click();
    for (int turn = 0; turn < 5; ++turn) {
        QCoreApplication::processEvents();
        compact.resize(308, compact.heightForWidth(308));
    }
    // The notes button is named "What’s New" in the walk even with the notes open. A line with a
    // link comes before the long notes, so the panel's scrolling is tested for a stop inside a
    // line too.
    walked = {"What’s New", "See the release page.", "the release page"};
    walked.insert(walked.end(), lines.begin(), lines.end());
    EXPECT_EQ(tabWalk(compact, compact.mainButton()), walked);
    compact.notesButton()->setFocus(Qt::TabFocusReason);
    // Stop 0 is the notes button, which was given the focus by hand, so Tab is pressed once for
    // each of the remaining stops.
    for (std::size_t stop = 1; stop < walked.size(); ++stop) {
        pressKey(QApplication::focusWidget(), Qt::Key_Tab);
        expectScrolledTo(compact);
    }
}

TEST_F(UpdateViews, OfferButtonsFollowThePhase) {
    updater.availableValue = offeredRelease();
    UpdateOffer offer(updater, connected, false);
    EXPECT_NE(offer.skipButton(), nullptr);
    EXPECT_FALSE(offer.notesArea()->isHidden());

    updater.phaseValue = Phase::downloading(0.5);
    updater.publish();
    EXPECT_EQ(offer.mainButton(), nullptr);
    QPushButton* cancel = offer.cancelButton();
    ASSERT_NE(cancel, nullptr);
    // Progress moves the bar and keeps the button the user may be pressing.
    updater.phaseValue = Phase::downloading(0.75);
    updater.publish();
    // The same pointer, not just an equal button: if progress rebuilt the controls, a press begun
    // on the old button would be lost before its release.
    EXPECT_EQ(offer.cancelButton(), cancel);
    ASSERT_NE(offer.progressBar(), nullptr);
    // The bar counts in thousandths: a fraction of 0.75 is shown as 750.
    EXPECT_EQ(offer.progressBar()->value(), 750);
    offer.cancelButton()->click();

    // The press on Cancel was merely recorded by the fake, so the test itself moves on to the next
    // phase.
    updater.phaseValue = Phase::confirm();
    updater.publish();
    ASSERT_NE(offer.restartNowButton(), nullptr);
    offer.restartNowButton()->click();

    updater.phaseValue = Phase::failed("Gone.");
    updater.publish();
    ASSERT_NE(offer.mainButton(), nullptr);
    EXPECT_EQ(offer.mainButton()->text(), "Try Again");
    offer.skipButton()->click();
    // "Try Again" was checked but not pressed, so no update call is among the three.
    EXPECT_EQ(updater.calls, (std::vector<std::string>{"cancel", "confirmRestart", "skip"}));
}

// While checking or working, "Check Now" looks and reads as disabled and a
// press does nothing.
TEST_F(UpdateViews, CheckNowIsDisabledWhileCheckingOrWorking) {
    UpdateSection section(updater, connected, [this] { return dates; });
    section.show();
    EXPECT_EQ(section.lastCheckedLabel()->text(), "Never");
    // Asks the button in three ways, as a busy button can refuse presses without being disabled in
    // Qt's sense. All three must agree before it counts as pressable.
    const auto pressable = [&section] {
        return section.checkButton()->isEnabled() && !section.checkButton()->isBusy() &&
               !QAccessible::queryAccessibleInterface(section.checkButton())->state().disabled;
    };
    EXPECT_TRUE(pressable());
    section.checkButton()->click();
    EXPECT_EQ(updater.calls, std::vector<std::string>{"check:manual"});

    updater.checkingValue = true;
    updater.publish();
    EXPECT_EQ(section.checkButton()->text(), "Checking…");
    EXPECT_FALSE(pressable());
    section.checkButton()->click();
    EXPECT_EQ(updater.calls, std::vector<std::string>{"check:manual"});
    // Not published by itself; the view learns of it together with the first phase below.
    updater.checkingValue = false;

    updater.availableValue = offeredRelease();
    for (const auto& phase :
         {Phase::downloading(std::nullopt), Phase::preparing(), Phase::waiting("x"), Phase::confirm()}) {
        updater.phaseValue = phase;
        updater.publish();
        EXPECT_FALSE(pressable());
        // Only a running check changes the words. During an update the button refuses presses but
        // keeps its usual text.
        EXPECT_EQ(section.checkButton()->text(), "Check Now");
    }
    updater.phaseValue = Phase::failed("Gone.");
    updater.publish();
    EXPECT_TRUE(pressable());
}

// The keyboard's place survives what the buttons start: "Check Now" keeps
// the focus while it says "Checking…", where a second Space presses nothing,
// and "Skip This Version", gone with its offer, hands it to the nearest
// control before it.
TEST_F(UpdateViews, FocusStaysWithTheSectionThroughACheckAndASkip) {
    QWidget window;
    auto* section = new UpdateSection(updater, connected, [this] { return dates; });
    (new QVBoxLayout(&window))->addWidget(section);
    window.show();
    // QApplication::focusWidget() reports a widget in the active window, so without this the focus
    // checks below would have nothing to find.
    QApplication::setActiveWindow(&window);
    section->checkButton()->setFocus(Qt::TabFocusReason);
    pressKey(section->checkButton(), Qt::Key_Space);
    ASSERT_EQ(updater.calls, std::vector<std::string>{"check:manual"});

    updater.checkingValue = true;
    updater.publish();
    // Qt moves the focus away from a widget that gets disabled, so the button must refuse presses
    // during a check without being disabled.
    EXPECT_EQ(QApplication::focusWidget(), section->checkButton());
    pressKey(section->checkButton(), Qt::Key_Space);
    EXPECT_EQ(updater.calls, std::vector<std::string>{"check:manual"});
    updater.checkingValue = false;
    updater.availableValue = offeredRelease();
    updater.publish();
    EXPECT_EQ(QApplication::focusWidget(), section->checkButton());

    QPushButton* skip = section->offer()->skipButton();
    skip->setFocus(Qt::TabFocusReason);
    pressKey(skip, Qt::Key_Space);
    ASSERT_EQ(updater.calls.back(), "skip");
    // The fake only recorded the skip, so the test withdraws the offer itself. The skip button
    // goes with it while holding the focus, and `skip` must not be used after the next publish().
    updater.availableValue.reset();
    updater.publish();
    EXPECT_EQ(QApplication::focusWidget(), section->checkButton());
}

// The pointer, Space and an assistive technology's toggle (which never
// clicks) each change the setting exactly once; the updater's own value is
// shown and never sent back.
TEST_F(UpdateViews, AutomaticCheckToggleFollowsTheUserOnly) {
    for (Way way : {Way::click, Way::space, Way::accessibleToggle}) {
        SCOPED_TRACE(wayName(way));
        // The updater is shared by the three rounds while the section is new in each, so the
        // record and the value are put back first.
        updater.calls.clear();
        updater.automaticValue = true;
        UpdateSection section(updater, connected, [this] { return dates; });
        section.show();
        EXPECT_TRUE(section.automaticToggle()->isChecked());
        // A check box emits toggled() for a change made by code as well as by the user. The
        // section has to tell them apart, or showing the updater's value would send it straight
        // back.
        updater.automaticValue = false;
        updater.publish();
        EXPECT_FALSE(section.automaticToggle()->isChecked());
        EXPECT_TRUE(updater.calls.empty());

        drive(section.automaticToggle(), way);
        QCoreApplication::processEvents();
        EXPECT_EQ(updater.calls, std::vector<std::string>{"automaticCheck:on"});
        // The updater now confirms the value the user chose. The box already shows it, and the
        // count of 1 proves that the confirmation caused no second call.
        updater.automaticValue = true;
        updater.publish();
        EXPECT_TRUE(section.automaticToggle()->isChecked());
        EXPECT_EQ(updater.calls.size(), 1U);
    }
}

TEST_F(UpdateViews, SectionShowsTheResultOrTheOfferOrTheFailure) {
    UpdateSection section(updater, connected, [this] { return dates; });
    section.show();
    EXPECT_TRUE(section.resultLabel()->isHidden());
    EXPECT_TRUE(section.failureLabel()->isHidden());

    updater.checkResultValue = UpdaterInterface::CheckResult{"Ostrel Bridge 2.1 is available.", false};
    updater.publish();
    EXPECT_FALSE(section.resultLabel()->isHidden());
    updater.availableValue = offeredRelease();
    updater.publish();
    // The check's result is still set in the updater; the offer takes its place on screen because
    // it says the same and more.
    EXPECT_TRUE(section.resultLabel()->isHidden());
    ASSERT_NE(section.offer(), nullptr);

    // With the offer withdrawn, the section has to report the failure in its own label, with a
    // lead-in before the phase's sentence.
    updater.availableValue.reset();
    updater.phaseValue = Phase::failed("The disk is full.");
    updater.publish();
    EXPECT_EQ(section.offer(), nullptr);
    EXPECT_EQ(section.failureLabel()->text(), "The update failed: The disk is full.");
}

}  // namespace

#include "UpdateViewsUiTest.moc"
