// The page's side of the few calls the game makes into it (see pre.js for the state they use).
mergeInto(LibraryManager.library, {
  velmora_storage_flush: function () { Module.velmoraFlush(); },
  velmora_storage_persistent: function () { return Module.velmoraPersistent ? 1 : 0; },
  velmora_js_stack: function () { return allocateUTF8(new Error().stack || ''); },
  velmora_frame_cost: function (ms) { if (window.velmoraStats) window.velmoraStats.cost(ms); },
  velmora_text_input: function (on) { if (Module.velmoraText) Module.velmoraText.on(!!on); },
  velmora_text_area: function (x, y, w, h) { if (Module.velmoraText) Module.velmoraText.area(x, y, w, h); },
  // SDL's audio calls these page-runtime helpers.
  velmora_started__deps: ['$autoResumeAudioContext', '$dynCall'],
  velmora_started: function () { if (Module.velmoraStarted) Module.velmoraStarted(); },
  velmora_start_failed: function (why) { if (Module.velmoraStartFailed) Module.velmoraStartFailed(UTF8ToString(why)); },
});
