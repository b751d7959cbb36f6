#include "app/AppModel.h"

// The write flows: opening and restarting SoundSwitch, and installs and
// restores with SoundSwitch closed. Not built yet: each does nothing.

void AppModel::openSoundSwitch() {}

void AppModel::restartSoundSwitch() {}

void AppModel::installNow(bool /*closingApproved*/) {}

void AppModel::restoreNow(const MappingInstaller::Backup& /*backup*/, bool /*closingApproved*/) {}

QCoro::Task<> AppModel::withSoundSwitchClosed(bool /*closingApproved*/, std::function<QCoro::Task<>()> /*body*/) {
    co_return;
}
