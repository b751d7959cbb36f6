/*
 * Defines the abstract model's destructor, which has no state of its own to release.
 */
#include "app/AppModelInterface.h"

AppModelInterface::~AppModelInterface() = default;
