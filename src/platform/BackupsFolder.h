#pragma once

#include <filesystem>

namespace Platform {

// <generic data>/Ostrel Pad/Backups: where the mappings installer keeps its
// backup folders. Not created here; the first backup creates it.
std::filesystem::path backupsRoot();

}  // namespace Platform
