#pragma once

#include "app/AppModel.h"

#include <memory>

// The application's one model, made once at start.
std::unique_ptr<AppModel> makeAppModel();
