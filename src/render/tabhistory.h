// A tab's history as Page.getNavigationHistory gives it: where a step back or forward leads.
#pragma once

#include <optional>

#include "render/devtoolsconnection.h"

namespace orvani::render {

// The id of the entry delta steps from the current one (-1: back, 1: forward); nothing when the
// history has no such entry.
std::optional<int> HistoryStep(const TJson& history, int delta);

} // namespace orvani::render
