/*
 * Defines the interface's virtual destructor out of line, as the default one.
 */
#include "update/UpdaterInterface.h"

UpdaterInterface::~UpdaterInterface() = default;
