#pragma once

#include <QThreadPool>

namespace App {

// The installer thread: the one thread that does the installer's file work
// away from the windows (large plans, and the plans, backups, writes,
// restores and backup listings of the write flows), one job at a time in the
// order given. It lives as long as the process: a plan of a large mappings
// file allocates several times the file for a moment, and a pool of threads
// that come and go would leave that memory in one allocator arena per thread.
// Made with it, the allocator gives freed memory back promptly
// (System::giveBackFreedMemoryPromptly).
QThreadPool& installerThread();

}  // namespace App
