/*
 * Joins the feed address here, so the header's includers need no build configuration.
 */
#include "update/UpdateRecords.h"

#include "update/UpdateBuildConfig.h"

std::string UpdaterConstants::defaultFeed() {
    return std::string("https://") + OSTREL_UPDATE_FEED_HOST + "/bridge/latest.json";
}
