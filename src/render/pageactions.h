// What a page form's action does to the client's tab: history steps, reload, scrolling by the
// view height, keys and typed text (a plain page request does nothing here).
#pragma once

#include "render/browsertab.h"
#include "render/pagerequest.h"

namespace orvani::render {

void ApplyPageAction(TBrowserTab& tab, const TPageRequest& request);

} // namespace orvani::render
