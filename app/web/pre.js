// Runs before the game: the data folder in the browser's storage, its flushes, the crash
// handlers and the frame measure.
Module.preRun = Module.preRun || [];

// ?pixels=device keeps the canvas at the device's pixel ratio even when frames are late.
// A tab whose frames were late before starts again at the ratio it stepped down to.
try { Module.velmoraFixedRatio = new URLSearchParams(location.search).get('pixels') === 'device'; } catch (e) {}
try {
  var kept = JSON.parse(sessionStorage.getItem('velmora-pixel-ratio') || 'null');
  if (!Module.velmoraFixedRatio && kept && kept.device === devicePixelRatio && kept.ratio > 0) Module.velmoraPixelRatio = kept.ratio;
} catch (e) {}

// /data is kept in IndexedDB. It is read in full before the game starts; without IndexedDB
// (some private modes) the game plays on in memory and says so.
Module.velmoraPersistent = false;
Module.preRun.push(function () {
  FS.mkdir('/data');
  var idb = null;
  try { idb = window.indexedDB; } catch (e) {}  // a denied access throws
  if (!idb) {
    console.warn('velmora: no browser storage (IndexedDB) here');
    return;
  }
  try {
    FS.mount(IDBFS, {}, '/data');
  } catch (e) {
    console.warn('velmora: no browser storage: ' + e);
    return;
  }
  addRunDependency('velmora-data');
  FS.syncfs(true, function (err) {
    Module.velmoraPersistent = !err;
    if (err) console.warn('velmora: the browser storage cannot be read: ' + err);
    removeRunDependency('velmora-data');
  });
});

// One flush at a time; asks made while one runs are served by one more after it.
(function () {
  var running = false, again = false, retries = 0;
  var requested = 0, flushed = 0, inFlight = 0;
  function tell(quota, reason) {
    try {
      Module.ccall('velmora_storage_flushed', null, ['number', 'string'], [quota ? 1 : 0, reason]);
    } catch (e) {}
  }
  // The browser answers the storage between animation frames, and a flush takes dozens of
  // answers: with slow frames (a busy GPU) it took seconds, while a reload would lose the write.
  // The game's loop stops for the flush instead, a few milliseconds, at most half a second.
  function hold() {
    if (typeof Browser === 'undefined' || !Browser.mainLoop.func || !Browser.mainLoop.scheduler) return null;
    Module.pauseMainLoop();
    var h = { done: false };
    h.timer = setTimeout(function () { release(h); }, 500);
    return h;
  }
  function release(h) {
    if (!h || h.done) return;
    h.done = true;
    clearTimeout(h.timer);
    Module.resumeMainLoop();
  }
  // Durable writes asked for and not yet in the browser's storage.
  Module.velmoraPendingWrites = function () { return requested - flushed; };
  Module.velmoraFlush = function (internal) {
    if (!internal) requested++;
    if (!Module.velmoraPersistent) {
      setTimeout(function () { tell(false, 'this browser keeps nothing for this page (private mode?)'); }, 0);
      return;
    }
    if (running) { again = true; return; }
    running = true;
    inFlight = requested;
    var held = hold();
    FS.syncfs(false, function (err) {
      release(held);
      running = false;
      // A file removed while the flush ran (a journal, say): the next flush sees the folder as it is.
      if (err && err.errno === 44 && retries < 5) { retries++; again = true; err = null; }
      else if (!err) { retries = 0; flushed = Math.max(flushed, inFlight); }
      if (again) { again = false; Module.velmoraFlush(true); if (!err) return; }
      if (err) {
        var text = String(err && (err.message || err.name || err.errno) || err);
        var quota = /quota/i.test(text);
        tell(quota, quota ? "the browser's storage for this page is full" : 'the browser refused to store it (' + text + ')');
      } else {
        tell(false, null);
      }
    });
  };
  // A hidden page may be closed without a word: what is written is sent on now.
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden' && Module.calledRun) Module.velmoraFlush();
  });
  window.addEventListener('pagehide', function () { if (Module.calledRun) Module.velmoraFlush(); });
})();

// Crash reports: a trap, an error, an unhandled rejection or an abort, once.
(function () {
  var reported = false;
  function report(what, stack) {
    if (reported || !Module.calledRun) return;
    reported = true;
    try {
      Module.ccall('velmora_crash_report', null, ['string', 'string'], [String(what), String(stack || '')]);
    } catch (e) {
      console.error('velmora: the crash report could not be written: ' + e);
    }
    if (Module.velmoraCrashed) Module.velmoraCrashed(String(what));
  }
  window.addEventListener('error', function (e) {
    if (e.error === 'unwind') return;
    report(e.message, e.error && e.error.stack);
  });
  window.addEventListener('unhandledrejection', function (e) {
    var r = e.reason;
    report('unhandled rejection: ' + (r && r.message || r), r && r.stack);
  });
  Module.onAbort = function (what) { report('abort: ' + what, new Error().stack); };
})();

// window.velmoraStats: frame times from requestAnimationFrame, and what the game's frame cost.
(function () {
  var times = [], costs = [];
  var keep = 600;
  function tick(t) {
    times.push(t);
    if (times.length > keep) times.shift();
    requestAnimationFrame(tick);
  }
  requestAnimationFrame(tick);
  function median(a) {
    if (!a.length) return 0;
    var s = a.slice().sort(function (x, y) { return x - y; });
    return s[Math.floor(s.length / 2)];
  }
  function pct(a, p) {
    if (!a.length) return 0;
    var s = a.slice().sort(function (x, y) { return x - y; });
    return s[Math.min(s.length - 1, Math.floor(s.length * p))];
  }
  window.velmoraStats = {
    startedAt: null,  // ms since navigation start when the game's first frame was ready
    pixelRatio: Module.velmoraPixelRatio || null,  // the canvas's pixels per point when fewer than the device's
    cost: function (ms) { costs.push(ms); if (costs.length > keep) costs.shift(); },
    reset: function () { times = []; costs = []; },
    // Frames per second over the kept frames, the frame interval's median and 95th percentile,
    // and the game's own work per frame (median, 95th percentile), all in ms.
    summary: function () {
      var gaps = [];
      for (var i = 1; i < times.length; i++) gaps.push(times[i] - times[i - 1]);
      var span = times.length > 1 ? times[times.length - 1] - times[0] : 0;
      return {
        fps: span > 0 ? (times.length - 1) * 1000 / span : 0,
        frameMs: median(gaps), frameP95Ms: pct(gaps, 0.95),
        costMs: median(costs), costP95Ms: pct(costs, 0.95), frames: gaps.length,
      };
    },
  };
})();

// window.velmoraState(): what the game shows and keeps, for a test driving the page by touch
// (null until the game is up).
window.velmoraState = function () {
  if (!Module.calledRun || !Module._velmora_state) return null;
  var s = JSON.parse(UTF8ToString(Module._velmora_state()));
  if (s) s.pendingWrites = Module.velmoraPendingWrites();
  return s;
};

// Typing into the game's text fields. While one is focused a hidden <input> over it has the
// page's focus, so a phone raises its keyboard. Keys the browser sends as key events (a desktop
// keyboard, iOS) go to SDL, which takes their text and cancels it here, so only what an on-screen
// keyboard or an input method writes without key events comes through this element: committed
// text, the composition, backspace and delete. Its value is kept at one placeholder character so
// a backspace in an "empty" field still reaches it.
(function () {
  var KEEP = ' ';
  var el = null, on = false, composing = false, rect = null;
  var known = KEEP;  // the element's value as far as the game has been told
  function element() {
    if (!el) el = document.getElementById('text');
    return el;
  }
  function call(name, types, args) {
    if (!Module.calledRun) return;
    try { Module.ccall(name, null, types, args); } catch (e) {}
  }
  function typed(t) { if (t) call('velmora_text_typed', ['string'], [t]); }
  function composed(t) { call('velmora_text_composed', ['string', 'number'], [t, Array.from(t).length]); }
  function key(code) { call('velmora_text_key', ['number'], [code]); }
  function reset() {
    var e = element();
    if (!e || composing) return;
    if (e.value !== KEEP) e.value = KEEP;
    known = KEEP;
    try { e.setSelectionRange(KEEP.length, KEEP.length); } catch (x) {}
  }
  function focus() {
    var e = element();
    if (!e) return;
    reset();
    try { e.focus({ preventScroll: true }); } catch (x) { e.focus(); }
    reset();
  }
  function inside(x, y) {
    return rect && x >= rect[0] && y >= rect[1] && x <= rect[0] + rect[2] && y <= rect[1] + rect[3];
  }
  Module.velmoraText = {
    on: function (v) {
      on = v;
      var e = element();
      if (!e) return;
      if (on) focus();
      else {
        composing = false;
        if (document.activeElement === e) e.blur();
        if (Module.canvas) Module.canvas.focus({ preventScroll: true });
      }
    },
    // The field's rectangle in CSS pixels from the page's top left.
    area: function (x, y, w, h) {
      rect = [x, y, w, h];
      var e = element();
      if (!e) return;
      e.style.left = x + 'px';
      e.style.top = y + 'px';
      e.style.width = Math.max(1, w) + 'px';
      e.style.height = Math.max(1, h) + 'px';
    },
  };
  function wire() {
    var e = element();
    if (!e) return;
    e.addEventListener('beforeinput', function (ev) {
      if (ev.isComposing || composing) return;
      var t = ev.inputType || '';
      if (t === 'insertText' || t === 'insertReplacementText' || t === 'insertFromPaste' || t === 'insertFromDrop') {
        ev.preventDefault();
        typed(ev.data || (ev.dataTransfer && ev.dataTransfer.getData('text/plain')) || '');
      } else if (t === 'deleteContentBackward' || t === 'deleteWordBackward') {
        ev.preventDefault();
        key(1);
      } else if (t === 'deleteContentForward' || t === 'deleteWordForward') {
        ev.preventDefault();
        key(2);
      } else if (t === 'insertLineBreak' || t === 'insertParagraph') {
        ev.preventDefault();
        key(3);
      }
    });
    // Where beforeinput cannot be cancelled (or is missing), the change is read off the value.
    e.addEventListener('input', function () {
      if (composing) return;
      var v = e.value;
      if (v === known) return;
      if (v.length < known.length && known.indexOf(v) === 0) {
        for (var n = Array.from(known).length - Array.from(v).length; n > 0; n--) key(1);
      } else {
        typed(v.indexOf(known) === 0 ? v.slice(known.length) : v);
      }
      reset();
    });
    e.addEventListener('compositionstart', function () { composing = true; });
    e.addEventListener('compositionupdate', function (ev) { composed(ev.data || ''); });
    e.addEventListener('compositionend', function (ev) {
      composing = false;
      composed('');
      typed(ev.data || '');
      known = e.value;  // holds the committed text until the reset
      setTimeout(reset, 0);
    });
    // A phone's keyboard closed by the player comes back with a tap on the field; the focus is
    // moved inside the touch's own handler, where every browser lets it raise the keyboard.
    function refocus(x, y) {
      if (!on || !inside(x, y)) return;
      if (document.activeElement === e) {
        var vv = window.visualViewport;
        if (!vv || vv.height < window.innerHeight * 0.85) return;  // its keyboard is up
        e.blur();
      }
      focus();
    }
    document.addEventListener('touchend', function (ev) {
      var t = ev.changedTouches && ev.changedTouches[0];
      if (t) refocus(t.clientX, t.clientY);
    }, true);
    document.addEventListener('mouseup', function (ev) { refocus(ev.clientX, ev.clientY); }, true);
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', wire);
  else wire();
})();
