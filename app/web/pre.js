// Runs before the game: the data folder in the browser's storage, its flushes, the crash
// handlers and the frame measure.
Module.preRun = Module.preRun || [];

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
    FS.syncfs(false, function (err) {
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
