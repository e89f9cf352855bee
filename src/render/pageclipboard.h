// Each tab's own clipboard. Chromium's clipboard is one for the whole browser, so a page of one
// client could read what another client's page wrote. Instead every document gets a clipboard of
// its tab: writes through navigator.clipboard and copy or cut commands are reported to the server
// through a binding, and reads give only what this tab wrote.
#pragma once

namespace orvani::render {

// The name of the binding the script reports written text through.
constexpr const char* kClipboardBinding = "orvaniClipboard";

// Run in every document before its own scripts.
constexpr const char* kTabClipboardScript = R"(
  (() => {
    const report = globalThis.orvaniClipboard;
    let last = '';
    const keep = t => { last = String(t); try { report(last); } catch (e) {} };
    const own = {
      writeText: async t => keep(t),
      readText: async () => last,
      write: async items => {
        for (const item of items || []) {
          if (item.types && item.types.includes('text/plain')) {
            keep(await (await item.getType('text/plain')).text());
          }
        }
      },
      read: async () => [],
      addEventListener() {}, removeEventListener() {},
    };
    Object.defineProperty(Navigator.prototype, 'clipboard', {get: () => own, configurable: false});
    const copied = e => {
      const data = e.clipboardData && e.clipboardData.getData('text/plain');
      keep(e.defaultPrevented && data ? data : String(getSelection()));
    };
    addEventListener('copy', copied);
    addEventListener('cut', copied);
  })();
)";

} // namespace orvani::render
