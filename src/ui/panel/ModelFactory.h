#pragma once

#include "app/AppModelInterface.h"

#include <memory>

// The application's one model, made once at start.
std::unique_ptr<AppModelInterface> makeAppModel();
