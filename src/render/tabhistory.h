// A tab's history as Page.getNavigationHistory gives it: where a step back or forward leads.
#pragma once

#include <optional>

#include "render/devtoolsconnection.h"

namespace orvani::render {

// The id of the entry delta steps from the current one (-1: back, 1: forward), counting only
// http and https pages: the about:blank every tab starts with (and any other page a client may not
// be shown) is stepped over and never reached. Nothing when there is no such entry, so that Back
// on the first page leaves it as it is.
std::optional<int> HistoryStep(const TJson& history, int delta);

} // namespace orvani::render
