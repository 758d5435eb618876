'use strict';
// The browser build in headless Chromium at a phone's size, played by touch events only: home,
// PLAY into the tutorial, one catch kept in the browser's storage, and a reload that continues
// with that monster in the bar. Prints the page's download size, load time and frame rates.
// Run through tools/web/test, which installs playwright-core and finds Chromium.
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');
const { chromium } = require(path.join(process.env.VELMORA_NODE_MODULES || 'node_modules', 'playwright-core'));

const usage = 'usage: tools/web/test [--shots DIR] [--page FILE] [BUILD_WEB_DIR]';
const opts = { dir: 'build-web', shots: null, page: null };
for (let i = 2; i < process.argv.length; i++) {
  const a = process.argv[i];
  if (a === '--shots') opts.shots = process.argv[++i];
  else if (a === '--page') opts.page = process.argv[++i];
  else if (a === '-h' || a === '--help') { console.log(usage); process.exit(0); }
  else if (a.startsWith('-')) { console.error(usage); process.exit(2); }
  else opts.dir = a;
}
opts.dir = path.resolve(opts.dir);
if (!opts.page) opts.page = ['velmora.html', 'index.html'].find((f) => fs.existsSync(path.join(opts.dir, f)));
if (!opts.page || !fs.existsSync(path.join(opts.dir, opts.page))) {
  console.error(`web-test: no page in ${opts.dir} (build it first: make web)`);
  process.exit(1);
}
if (opts.shots) fs.mkdirSync(opts.shots, { recursive: true });

const log = (...a) => console.log('web-test:', ...a);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// --- a plain static server on a free loopback port; it notes what the page fetched ------------
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.json': 'application/json', '.png': 'image/png', '.css': 'text/css' };
const fetched = new Set();
function serve(dir) {
  const server = http.createServer((req, res) => {
    let file;
    try {
      const rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
      file = path.resolve(dir, '.' + rel);
    } catch (e) { file = null; }
    if (!file || (file !== dir && !file.startsWith(dir + path.sep)) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    fetched.add(file);
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// --- what the page says it shows ----------------------------------------------------------------
let page;
async function state() {
  try {
    return await page.evaluate(() => (typeof window.velmoraState === 'function' ? window.velmoraState() : null));
  } catch (e) {
    return null; // between two documents during a reload
  }
}
let last = null;
async function waitFor(what, pred, seconds, everyMs = 100) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    last = await state();
    if (last && pred(last)) return last;
    if (Date.now() > end) throw new Error(`${what}: not within ${seconds} s`);
    await sleep(everyMs);
  }
}

// --- touch, through the DevTools protocol -------------------------------------------------------
let cdp;
let finger = null;
const touch = (type, at) => cdp.send('Input.dispatchTouchEvent',
  { type, touchPoints: type === 'touchEnd' ? [] : [{ x: at[0], y: at[1], id: 1, radiusX: 4, radiusY: 4, force: 1 }] });
async function down(at) { finger = at.slice(); await touch('touchStart', finger); }
async function move(dx, dy) { finger = [finger[0] + dx, finger[1] + dy]; await touch('touchMove', finger); }
async function up() { await touch('touchEnd', finger); finger = null; }
async function tap(at) { await down(at); await sleep(60); await up(); }

function fieldPoint(s) {
  if (s.field) return s.field;
  const v = page.viewportSize();
  return [v.width / 2, v.height * 0.45];
}

// Lays the beam on the wild monster by dragging, then holds until its catch starts. The drag's
// direction on screen is learnt as it goes: an axis whose error grows flips its sign.
async function holdBeamOn(wildIndex, seconds) {
  const gain = [0.6, 0.6];
  let prev = null;
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const s = await state();
    if (!s) { await sleep(50); continue; }
    if (s.catching) return true;
    const w = s.wild[Math.min(wildIndex, s.wild.length - 1)];
    if (!w || !w.at || !s.beam) { await sleep(50); continue; }
    const err = [w.at[0] - s.beam[0], w.at[1] - s.beam[1]];
    if (prev) for (let k = 0; k < 2; k++) if (Math.abs(err[k]) > Math.abs(prev[k]) + 2 && Math.abs(prev[k]) > 6) gain[k] = -gain[k];
    prev = err;
    const step = err.map((e, k) => Math.max(-12, Math.min(12, Math.abs(e) > 6 ? e * gain[k] : 0)));
    if (step[0] || step[1]) await move(step[0], step[1]);
    await sleep(50);
  }
  return false;
}

// The tutorial up to its first catch, closing each hint by a touch on the field as a player
// does. Returns the caught monster's ID.
async function catchOne() {
  const end = Date.now() + 90 * 1000;
  let tries = 0;
  while (Date.now() < end) {
    const s = await waitFor('the tutorial goes on', () => true, 10);
    const kept = s.bar.find((b) => b.id >= 0);
    if (kept) return kept.id;
    if (s.catching) { await sleep(100); continue; }
    if (s.popup !== 'None') { await tap(fieldPoint(s)); await sleep(400); continue; }
    const slot = s.bar.find((b) => b.id < 0 && !b.locked && b.at);
    if (!slot || !s.wild.some((w) => w.at)) { await sleep(200); continue; }
    if (++tries > 5) throw new Error('no catch after 5 tries');
    await tap(slot.at);
    await sleep(800); // the hand takes the empty ball
    await down(fieldPoint(await state()));
    const started = await holdBeamOn(0, 10);
    await up();
    if (started) await waitFor('the catch ends', (t) => !t.catching, 15);
  }
  throw new Error('no catch within 90 s');
}

// Home -> arena lobby -> team editor -> a press on its name field, with `press` (a tap or a
// click); returns once the field takes typing.
async function openNameField(press) {
  const end = Date.now() + 30 * 1000;
  for (;;) {
    const s = await waitFor('the page', () => true, 30);
    const field = (s.inputs || []).find((f) => f.name === 'inputName' && f.at);
    if (s.text !== null && s.text !== undefined && field && field.focused) return s;
    if (Date.now() > end) throw new Error('the team editor\'s name field never took typing');
    if (s.popup === 'PChangeInfo' && field) await press(field.at);
    else if (s.screen === 'SArena' && s.buttons.teamEdit) await press(s.buttons.teamEdit);
    else if (s.screen === 'SHome' && s.buttons.arena) await press(s.buttons.arena);
    await sleep(500);
  }
}

// The page's full-screen button: shown, and its box in CSS pixels.
const fullButton = () => page.evaluate(() => {
  const b = document.getElementById('full');
  const r = b.getBoundingClientRect();
  return { shown: getComputedStyle(b).display !== 'none', x: r.x, y: r.y, w: r.width, h: r.height };
});
async function waitForButton(what, pred) {
  const end = Date.now() + 3000;
  for (;;) {
    const b = await fullButton();
    if (pred(b)) return b;
    if (Date.now() > end) throw new Error(`${what}: the full-screen button is ${JSON.stringify(b)}`);
    await sleep(100);
  }
}

async function frames(seconds) {
  return page.evaluate((ms) => new Promise((resolve) => {
    const M = window.Module || {};
    const costs = [];
    let t0 = 0;
    const pre = M.preMainLoop;
    const post = M.postMainLoop;
    M.preMainLoop = () => { t0 = performance.now(); return pre ? pre() : undefined; };
    M.postMainLoop = () => { costs.push(performance.now() - t0); if (post) post(); };
    const times = [];
    const tick = (t) => {
      times.push(t);
      if (t - times[0] < ms) requestAnimationFrame(tick);
      else {
        M.preMainLoop = pre;
        M.postMainLoop = post;
        resolve({ times, costs });
      }
    };
    requestAnimationFrame(tick);
  }), seconds * 1000);
}
// Frames once the canvas's pixel ratio has settled: late frames step it down, and the figure says
// at which ratio it was measured.
async function steadyFrames(name) {
  const ratio = () => page.evaluate(() => (window.velmoraStats && window.velmoraStats.pixelRatio) || window.devicePixelRatio);
  const end = Date.now() + 12 * 1000;
  for (let r = await ratio(), since = Date.now(); Date.now() < end && Date.now() - since < 2500;) {
    await sleep(250);
    const now = await ratio();
    if (now !== r) { r = now; since = Date.now(); }
  }
  const at = await ratio();
  const device = await page.evaluate(() => window.devicePixelRatio);
  return describeFrames(`${name} at ${at} pixels per point (device ${device})`, await frames(3));
}

function describeFrames(name, { times, costs }) {
  const gaps = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
  const fps = (times.length - 1) / ((times[times.length - 1] - times[0]) / 1000);
  const p = (arr, q) => (arr.length ? arr[Math.min(arr.length - 1, Math.floor(q * arr.length))] : NaN);
  costs.sort((a, b) => a - b);
  const cost = costs.length ? `; frame work median ${p(costs, 0.5).toFixed(1)} ms, 95th ${p(costs, 0.95).toFixed(1)} ms` : '';
  log(`figure: ${name}: ${fps.toFixed(1)} frames/s (interval median ${p(gaps, 0.5).toFixed(1)} ms, 95th ${p(gaps, 0.95).toFixed(1)} ms)${cost}`);
  return fps;
}

async function shot(name) {
  if (!opts.shots) return;
  await page.screenshot({ path: path.join(opts.shots, `${name}.png`) });
}
async function shotsAtSizes(prefix) {
  if (!opts.shots) return;
  for (const [w, h] of [[390, 844], [844, 390], [768, 1024]]) {
    await page.setViewportSize({ width: w, height: h });
    await sleep(800);
    await shot(`${prefix}-${w}x${h}`);
  }
  await page.setViewportSize({ width: 390, height: 844 });
  await sleep(300);
}

function gzippedSize() {
  let raw = 0;
  let gz = 0;
  for (const f of fetched) {
    const b = fs.readFileSync(f);
    raw += b.length;
    gz += zlib.gzipSync(b, { level: 9 }).length;
  }
  return { raw, gz, files: [...fetched].map((f) => path.relative(opts.dir, f)) };
}

async function main() {
  const server = await serve(opts.dir);
  const url = `http://127.0.0.1:${server.address().port}/${opts.page}`;
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || 'chromium',
    headless: true,
    args: ['--use-gl=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
  const consoleLines = [];
  let failures = 0;
  try {
    const context = await browser.newContext({
      viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
    });
    page = await context.newPage();
    page.on('console', (m) => consoleLines.push(`[${m.type()}] ${m.text()}`));
    page.on('pageerror', (e) => consoleLines.push(`[pageerror] ${e.message}`));
    cdp = await context.newCDPSession(page);

    const check = async (what, fn) => {
      try {
        await fn();
        log(`ok - ${what}`);
      } catch (e) {
        failures++;
        log(`FAIL - ${what}: ${e.message}`);
        log(`  last state: ${JSON.stringify(last)}`);
        throw e;
      }
    };

    // 1. Home: the page loads and the home screen answers a tap on PLAY. The test taps once PLAY
    // stands still; if a tap is not answered within a second it taps again, as a person would.
    let shownMs = 0;
    let answeredMs = 0;
    let levelMs = 0;
    let caughtId = -1;
    await check('the home screen shows and PLAY answers a tap', async () => {
      const t0 = Date.now();
      await page.goto(url, { waitUntil: 'load' });
      const s = await waitFor('home with PLAY', (t) => t.screen === 'SHome' && t.buttons && t.buttons.play, 30, 20);
      shownMs = Date.now() - t0;
      if (s.storage !== 'ok') throw new Error(`storage is ${s.storage}`);
      if (s.collection !== 0) throw new Error(`a fresh browser starts with ${s.collection} monsters collected`);
      // The loading bar counted every file it waited for: the program too, not the content alone.
      const counted = await page.evaluate(() => window.velmoraDownloads);
      const needed = ['velmora.wasm', 'velmora.data'].reduce((n, f) => n + fs.statSync(path.join(opts.dir, f)).size, 0);
      if (!counted || counted.wasm[1] + counted.data[1] < needed) throw new Error(`the loading bar counted ${JSON.stringify(counted)} of ${needed} bytes`);
      // Home leaves its top right corner to the full-screen button, big enough for a thumb.
      await waitForButton('on home', (b) => b.shown && b.w >= 44 && b.h >= 44);
      await shot('home-390x844');
      const end = Date.now() + 15 * 1000;
      let tapped = 0;
      for (let at = s.buttons.play; ;) {
        if (!tapped) tapped = Date.now();
        await tap(at);
        try {
          // Answered: home takes the press and slides away (its slide then takes 0.6 s). The
          // test's own checks and pictures between home showing and the tap are not counted: a
          // player taps once home shows.
          await waitFor('PLAY answered', (t) => t.homeLeaving || t.screen === 'SIngame', 1, 20);
          answeredMs = shownMs + (Date.now() - tapped);
          tapped = Date.now();
          break;
        } catch (e) {
          if (Date.now() > end) throw new Error('PLAY was tapped for 15 s and never answered');
          if (last && last.buttons && last.buttons.play) at = last.buttons.play;
        }
      }
      await waitFor('the level after PLAY', (t) => t.screen === 'SIngame', 10, 20);
      levelMs = answeredMs + (Date.now() - tapped);
    });

    // 2. PLAY started the tutorial level.
    await check('PLAY starts the tutorial', async () => {
      await waitFor('the tutorial level', (t) => t.screen === 'SIngame' && t.tutorial, 10);
      // The level's corners are the game's: the button would cover its buttons and counters.
      await waitForButton('in a level', (b) => !b.shown);
      await shot('tutorial-390x844');
    });

    // 3. A catch, and it is kept in the browser's storage.
    await check('a catch is stored', async () => {
      caughtId = await catchOne();
      await waitFor('the catch written to storage', (t) => t.collection >= 1 && t.pendingWrites === 0, 10);
      await shot('caught-390x844');
    });

    // 4. A fight: the caught monster thrown at the wild one that is left; its frames measured.
    await check('the caught monster fights', async () => {
      const end = Date.now() + 30 * 1000;
      for (;;) {
        const s = await waitFor('the level after the catch', () => true, 10);
        if (typeof s.fighters !== 'number') throw new Error('the page does not tell `fighters`');
        if (s.fighters > 0) break;
        if (Date.now() > end) throw new Error('no monster of the player on the field');
        if (s.popup !== 'None' && s.popup !== 'PTutorial4') { await tap(fieldPoint(s)); await sleep(400); continue; }
        const slot = s.bar.find((b) => b.id === caughtId && b.at);
        if (!slot || !s.wild.length) { await sleep(200); continue; }
        await tap(slot.at);
        await sleep(800); // the ball in the hand
        await down(fieldPoint(await state()));
        await sleep(500); // longer than a tap: a release throws
        await up();
        await sleep(1000);
      }
      await shot('fight-390x844');
      await steadyFrames('fight');
    });

    // 5. Reload: the game continues where the player was, the catch in the bar.
    await check('after a reload the game continues with the caught monster in the bar', async () => {
      await page.reload({ waitUntil: 'load' });
      const s = await waitFor('home after the reload', (t) => t.screen === 'SHome', 30);
      if (!s.bar.some((b) => b.id === caughtId)) throw new Error(`monster ${caughtId} is not in the bar`);
      if (s.collection < 1) throw new Error('the collection is empty after the reload');
      if (s.tutorial) throw new Error('the tutorial started again');
      await steadyFrames('home');
      await shotsAtSizes('home-after-reload');
    });

    // 6. Typing by a phone's keyboard: the team editor's name field, opened by touch, gives the
    // page's hidden text element the focus (a phone raises its keyboard for it), and text an
    // on-screen keyboard commits reaches the game.
    await check('the team editor\'s name field takes a phone keyboard\'s text', async () => {
      const s = await openNameField(tap);
      const focused = await page.evaluate(() => document.activeElement && document.activeElement.id);
      if (focused !== 'text') throw new Error(`the focus is on "${focused}", not the page's text element`);
      // Over the field, so a phone shows its suggestions there and scrolls nothing to reach it.
      const field = s.inputs.find((f) => f.name === 'inputName').at;
      const r = await page.evaluate(() => { const b = document.activeElement.getBoundingClientRect(); return [b.x + b.width / 2, b.y + b.height / 2, b.width]; });
      if (Math.abs(r[0] - field[0]) > 3 || Math.abs(r[1] - field[1]) > 3 || r[2] < 20) throw new Error(`the text element sits at ${r}, the field at ${field}`);
      await page.keyboard.insertText('Kai');
      await waitFor('the name typed', (t) => t.text === 'Kai', 5);
      // An input method's composition shows at the caret and becomes text once committed.
      await cdp.send('Input.imeSetComposition', { text: 'ra', selectionStart: 2, selectionEnd: 2 });
      const name = (t) => (t.inputs.find((f) => f.name === 'inputName') || {}).text;
      await waitFor('the composition shown', (t) => t.text === 'Kaira' && name(t) === 'Kai', 5);
      await page.keyboard.insertText('ra');
      await waitFor('the composition committed', (t) => t.text === 'Kaira' && name(t) === 'Kaira', 5);
      await sleep(300);
      const kept = name(await state());
      if (kept !== 'Kaira') throw new Error(`the name is "${kept}" after the commit`);
      await shot('name-field-390x844');
      const scrolled = await page.evaluate(() => [window.scrollX, window.scrollY, window.visualViewport ? window.visualViewport.scale : 1]);
      if (scrolled[0] || scrolled[1] || scrolled[2] !== 1) throw new Error(`the page moved: scroll ${scrolled[0]},${scrolled[1]} zoom ${scrolled[2]}`);
    });

    // 7. A desktop keyboard on a page without touch: every key counts once, backspace too.
    await check('a desktop keyboard types each character once', async () => {
      const desk = await browser.newContext({ viewport: { width: 1280, height: 720 } });
      const mobile = page;
      page = await desk.newPage();
      page.on('pageerror', (e) => consoleLines.push(`[pageerror] ${e.message}`));
      try {
        await page.goto(url, { waitUntil: 'load' });
        await openNameField((at) => page.mouse.click(at[0], at[1]));
        await page.keyboard.type('Bo9');
        await page.keyboard.press('Backspace');
        await page.keyboard.type('x');
        await waitFor('the name typed', (t) => t.text === 'Box', 5);
        await sleep(300);
        const s = await state();
        if (s.text !== 'Box') throw new Error(`the field shows "${s.text}"`);
      } finally {
        await desk.close();
        page = mobile;
      }
    });

    const size = gzippedSize();
    log(`figure: page files ${(size.gz / 1048576).toFixed(2)} MB gzipped (${(size.raw / 1048576).toFixed(2)} MB raw): ${size.files.join(', ')}`);
    log(`figure: load to home shown ${(shownMs / 1000).toFixed(2)} s, to PLAY answered ${(answeredMs / 1000).toFixed(2)} s, to the level on screen ${(levelMs / 1000).toFixed(2)} s`);
  } catch (e) {
    if (!failures) log(`FAIL - ${e.message}`);
    failures = Math.max(failures, 1);
    if (opts.shots && page) await shot('failure').catch(() => {});
    log('page console (last 40 lines):');
    for (const l of consoleLines.slice(-40)) console.log('  ' + l);
  } finally {
    await browser.close();
    server.close();
  }
  log(failures ? 'failed' : 'passed');
  process.exit(failures ? 1 : 0);
}

main().catch((e) => {
  console.error('web-test:', e);
  process.exit(1);
});
