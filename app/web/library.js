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
  // The canvas's pixels per point: the device's ratio, or less when the game asked for less
  // (velmora_set_pixel_ratio). SDL sizes the canvas by this on every resize.
  emscripten_get_device_pixel_ratio: function () {
    var d = (typeof devicePixelRatio == 'number' && devicePixelRatio) || 1.0;
    return Module.velmoraPixelRatio > 0 ? Math.min(d, Module.velmoraPixelRatio) : d;
  },
  velmora_device_pixel_ratio: function () { return (typeof devicePixelRatio == 'number' && devicePixelRatio) || 1.0; },
  velmora_pixel_ratio_fixed: function () { return Module.velmoraFixedRatio ? 1 : 0; },
  // Asks for a ratio (0: the device's) and lets SDL resize the canvas to it, as a resize would.
  velmora_pixel_ratio: function () { return Module.velmoraPixelRatio > 0 ? Module.velmoraPixelRatio : 0; },
  // A reload in the same tab goes on at the ratio chosen (pre.js reads it back).
  velmora_set_pixel_ratio: function (r) {
    Module.velmoraPixelRatio = r;
    try {
      sessionStorage.setItem('velmora-pixel-ratio', JSON.stringify({ device: devicePixelRatio, ratio: r }));
    } catch (e) {}
    if (window.velmoraStats) window.velmoraStats.pixelRatio = r > 0 ? r : null;
    window.dispatchEvent(new Event('resize'));
  },
  velmora_start_failed: function (why) { if (Module.velmoraStartFailed) Module.velmoraStartFailed(UTF8ToString(why)); },
});
