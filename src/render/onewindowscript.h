// A script the rendering server's tabs run in every document before the page's own scripts.
#pragma once

namespace orvani::render {

// Run in every document before its own scripts: a client has one tab, so links and scripts that
// would open another window open their page in this one.
inline constexpr const char* kOneWindowScript = R"(
  addEventListener('click', e => {
    const a = e.target && e.target.closest && e.target.closest('a[target], area[target]');
    if (a) a.target = '_self';
  }, true);
  addEventListener('submit', e => { if (e.target && e.target.target) e.target.target = '_self'; },
                   true);
  window.open = function(url) { if (url) location.href = url; return window; };
)";

} // namespace orvani::render
