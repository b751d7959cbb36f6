#pragma once

#include "app/AppModelInterface.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The Settings window's first tab: opening at login, opening Audio MIDI
// Setup by itself, the way back into setup, the update settings' place and
// the version.
class GeneralTab : public QWidget {
    Q_OBJECT

public:
    GeneralTab(AppModelInterface& model, std::function<void()> openSetup, QWidget* parent = nullptr);

    // Where the update settings stand, between setup and the version.
    QVBoxLayout* updateSectionSlot() const { return updateSection_; }

    QCheckBox* openAtLoginToggle() const { return openAtLogin_; }
    QLabel* loginErrorLabel() const { return loginError_; }
    QCheckBox* autoOpenToggle() const { return autoOpen_; }
    QPushButton* runSetupButton() const { return runSetup_; }
    QLabel* versionLabel() const { return version_; }

private:
    void refresh();

    AppModelInterface& model_;
    QCheckBox* openAtLogin_;
    QLabel* loginError_;
    QCheckBox* autoOpen_;
    QPushButton* runSetup_;
    QVBoxLayout* updateSection_;
    QLabel* version_;
    // The user changed the toggle and hasn't heard what came of it yet: a
    // refusal is heard again, the same sentence too.
    bool attempted_ = false;
};
