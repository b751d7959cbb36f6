#include "ui/panel/ModelFactory.h"

#include "app/AppModel.h"

std::unique_ptr<AppModel> makeAppModel() { return std::make_unique<AppModel>(AppModelServices::live()); }
