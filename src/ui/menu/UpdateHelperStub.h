#pragma once
// STAND-IN until the update helper lands.
#include <cstdlib>
#include <cstring>
namespace UpdateHelper {
inline void runIfRequested(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--update-helper") == 0) std::exit(2);
}
}  // namespace UpdateHelper
