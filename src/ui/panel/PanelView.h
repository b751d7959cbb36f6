#pragma once

#include "app/AppModelInterface.h"
#include "ui/panel/PanelViewModel.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class Checklist;
class FittingScrollArea;
class QPushButton;
class QVBoxLayout;
class StatusHeader;

// The menu-bar panel: the status line, one card per problem, the update
// banner's place, the checklist, then "Settings…" and "Quit". It reads the
// model again on every changed() while it is shown (once, at showing, for
// what changed while hidden) and asks it to re-plan each time it is shown.
class PanelView : public QWidget {
    Q_OBJECT

public:
    // What the panel asks of the application around it.
    struct Navigation {
        std::function<void()> showSettings;  // bring the Settings window forward
        std::function<void()> openSetup;     // bring the setup window forward
        std::function<void()> quit;
    };

    PanelView(AppModelInterface& model, Navigation navigation, QWidget* parent = nullptr);

    // Where the update banner stands, between the problems and the
    // checklist; a hidden banner takes no room.
    QVBoxLayout* updateBannerSlot() const { return updateBanner_; }

    StatusHeader* statusHeader() const { return header_; }
    const std::vector<QWidget*>& cards() const { return cards_; }
    Checklist* checklist() const { return checklist_; }
    QPushButton* settingsButton() const { return settingsButton_; }
    QPushButton* quitButton() const { return quitButton_; }

    // Brings its views up to date and takes their height before it shows.
    void setVisible(bool visible) override;

    // The most height it may take where it stands now; none unless set.
    void setHeightLimit(std::function<int()> limit);

    // As high as its content needs at its width, up to its height limit;
    // past it the part between the status header and the buttons scrolls,
    // so that both stay in view.
    void fitToContent();
    FittingScrollArea* body() const { return body_; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void showSettings(std::optional<AppModelInterface::SettingsTab> tab);
    void fix(const AppModelInterface::Problem& problem);

    AppModelInterface& model_;
    Navigation navigation_;
    std::function<int()> heightLimit_;
    StatusHeader* header_;
    FittingScrollArea* body_;
    QVBoxLayout* problemsLayout_;
    std::vector<QWidget*> cards_;
    // What the cards show now, to rebuild them only when it changes.
    std::vector<std::pair<AppModelInterface::Problem, PanelViewModel::Card>> shownCards_;
    QVBoxLayout* updateBanner_;
    Checklist* checklist_;
    QPushButton* settingsButton_;
    QPushButton* quitButton_;
};
