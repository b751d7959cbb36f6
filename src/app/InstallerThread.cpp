#include "app/InstallerThread.h"

#include "system/FreeMemory.h"

namespace App {

namespace {

struct OneThread final : QThreadPool {
    OneThread() {
        setMaxThreadCount(1);
        setExpiryTimeout(-1);  // never ends while the process lives
        System::giveBackFreedMemoryPromptly();
    }
};

}  // namespace

QThreadPool& installerThread() {
    static OneThread thread;
    return thread;
}

}  // namespace App
