// The player in a real browser: headless Chromium driven over the DevTools protocol, with
// node's own WebSocket (node --experimental-websocket) and no package.
//   node --experimental-websocket tests/web/browser_test.mjs SITE_URL NATIVE_OPTIONS_PNG WORK_DIR
// Writes WORK_DIR/figures.json (the first frame's time) for scripts/bench-web.
import { spawn } from 'node:child_process';
import { readFileSync, writeFileSync, mkdirSync, rmSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';

const [siteUrl, nativeOptionsPng, work] = process.argv.slice(2);
const debugPort = 9400 + (process.pid % 500);
rmSync(work, { recursive: true, force: true });
mkdirSync(work, { recursive: true });

let failures = 0;
function check(name, ok, detail = '') {
  console.log(`${ok ? 'ok' : 'FAIL'}: ${name}${detail ? ` (${detail})` : ''}`);
  if (!ok) failures++;
}

// The game's screen (240 x 320) and its places, as the headless tests tap them.
const kStart = [54, 298], kOk = [183, 217], kHard = [182, 150], kNinePoints = [170, 190];
const kTitleLoop = [31, 40], kOptionsFrames = [41, 54], kServeFrame = 55, kPaddleChannel = 20;

const chromium = spawn('chromium', ['--headless=new', '--no-sandbox', '--disable-gpu', '--hide-scrollbars',
  '--mute-audio', `--remote-debugging-port=${debugPort}`, `--user-data-dir=${work}/profile`, 'about:blank'],
  { stdio: 'ignore' });

class DevTools {
  constructor(url) {
    this.socket = new WebSocket(url);
    this.nextId = 1;
    this.waiting = new Map();
    this.listeners = [];
    this.socket.onmessage = (e) => {
      const m = JSON.parse(e.data);
      if (m.id && this.waiting.has(m.id)) {
        const { resolve, reject } = this.waiting.get(m.id);
        this.waiting.delete(m.id);
        if (m.error) reject(new Error(JSON.stringify(m.error))); else resolve(m.result);
      } else if (m.method) {
        for (const l of this.listeners) l(m);
      }
    };
  }
  opened() { return new Promise((resolve, reject) => { this.socket.onopen = resolve; this.socket.onerror = reject; }); }
  send(method, params = {}) {
    const id = this.nextId++;
    this.socket.send(JSON.stringify({ id, method, params }));
    return new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject }));
  }
  async evaluate(expression) {
    const r = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${JSON.stringify(r.exceptionDetails)}`);
    return r.result.value;
  }
}

async function pageSocket() {
  for (let i = 0; i < 100; i++) {
    try {
      const targets = await (await fetch(`http://127.0.0.1:${debugPort}/json/list`)).json();
      const page = targets.find((t) => t.type === 'page');
      if (page) return page.webSocketDebuggerUrl;
    } catch { /* not listening yet */ }
    await sleep(100);
  }
  throw new Error('chromium offers no page');
}

// The page's trace: one JSON line per frame on the console (?trace).
const trace = [];
function traceListener(m) {
  if (m.method !== 'Runtime.consoleAPICalled') return;
  const text = m.params.args[0] && m.params.args[0].value;
  if (typeof text === 'string' && text.startsWith('{"ms":')) trace.push(JSON.parse(text));
  else if (m.params.type === 'error' || m.params.type === 'warning') console.log(`page ${m.params.type}: ${text}`);
}
function exceptionListener(m) {
  if (m.method === 'Runtime.exceptionThrown') console.log(`page exception: ${JSON.stringify(m.params.exceptionDetails).slice(0, 500)}`);
}
const last = () => trace[trace.length - 1];
const sprite = (entry, channel) => entry.sprites.find((s) => s[0] === channel);
const centreX = (s) => (s[2] + s[4]) / 2;

async function waitFor(what, test, ms = 15000) {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    if (await test()) return true;
    await sleep(50);
  }
  check(what, false, `not within ${ms} ms; ${trace.length} frames seen, the last ${JSON.stringify(last() && { ms: last().ms, frame: last().frame })}`);
  throw new Error(`gave up waiting: ${what}`);
}

let devtools;
async function screenToPage(x, y) {
  const r = await devtools.evaluate('(() => { const r = Module.canvas.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()');
  return { x: r[0] + (x + 0.5) * r[2] / 240, y: r[1] + (y + 0.5) * r[3] / 320 };
}
async function touch(type, x, y) {
  const p = await screenToPage(x, y);
  await devtools.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x: p.x, y: p.y, id: 1 }] });
}
async function tap([x, y]) {
  await touch('touchStart', x, y);
  await sleep(80);
  await touch('touchEnd', x, y);
}
const onFrame = (frame) => () => last() && last().frame === frame;

async function loadAndReachTitle() {
  trace.length = 0;
  await devtools.send('Page.navigate', { url: `${siteUrl}?trace` });
  // START answers once the title's animation has reached its loop.
  await waitFor('the title', () => { const e = last(); return e && e.frame >= kTitleLoop[0] && e.frame <= kTitleLoop[1]; });
}

async function main() {
  devtools = new DevTools(await pageSocket());
  await devtools.opened();
  devtools.listeners.push(traceListener, exceptionListener);
  await devtools.send('Page.enable');
  await devtools.send('Runtime.enable');
  // A phone: 360 x 640 CSS pixels at twice the density, with touch.
  await devtools.send('Emulation.setDeviceMetricsOverride', { width: 360, height: 640, deviceScaleFactor: 2, mobile: true });
  await devtools.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  // Whether the loading screen shows while the player starts.
  await devtools.send('Page.addScriptToEvaluateOnNewDocument', { source:
    "document.addEventListener('DOMContentLoaded', () => { window.loadingShown = !document.getElementById('loading').classList.contains('hidden'); });" });

  await loadAndReachTitle();
  check('the loading screen shows first, then the title', await devtools.evaluate('window.loadingShown === true && document.getElementById("loading").classList.contains("hidden")'));
  const firstFrameMs = await devtools.evaluate('window.kestrelFirstFrameMs');
  // At two display pixels to a CSS pixel, three display pixels to a screen pixel fill the width.
  const scale = await devtools.evaluate('Module.canvas.getBoundingClientRect().width * devicePixelRatio / 240');
  check('the screen is scaled by a whole factor of display pixels on the phone', scale === 3,
    `factor ${scale} in 360 x 640 at density 2`);
  const shot = await devtools.send('Page.captureScreenshot', { format: 'png' });
  writeFileSync(`${work}/phone.png`, Buffer.from(shot.data, 'base64'));
  check('no scrolling', await devtools.evaluate('document.scrollingElement.scrollHeight <= innerHeight'));

  // What SDL hands to Web Audio, measured at its processing node.
  const tapped = await devtools.evaluate(`(() => {
    const node = Module.SDL2 && Module.SDL2.audio && Module.SDL2.audio.scriptProcessorNode;
    if (!node) return false;
    const fill = node.onaudioprocess;
    window.audioPeak = 0;
    node.onaudioprocess = function (e) {
      fill.call(this, e);
      const d = e.outputBuffer.getChannelData(0);
      for (let i = 0; i < d.length; i++) window.audioPeak = Math.max(window.audioPeak, Math.abs(d[i]));
    };
    return true; })()`);
  check('the player opened an audio output', tapped);
  const stateBefore = await devtools.evaluate('Module.SDL2.audioContext.state');

  // START: the options screen, pixel for pixel the native one.
  await tap(kStart);
  // The options screen comes in over frames 41 to 54, then rests on 54.
  await waitFor('the options screen after START', onFrame(kOptionsFrames[1]));
  await sleep(300);
  const audioState = await devtools.evaluate('Module.SDL2.audioContext.state');
  check('the audio context runs after the first tap', audioState === 'running', `${stateBefore} before, ${audioState} after`);
  const png = await devtools.evaluate(`(() => {
    if (!Module.ccall('kestrel_save_screen', 'number', ['string'], ['/tmp/screen.png'])) return '';
    const bytes = FS.readFile('/tmp/screen.png'); let s = '';
    for (const b of bytes) s += String.fromCharCode(b);
    return btoa(s); })()`);
  const pagePng = Buffer.from(png, 'base64');
  writeFileSync(`${work}/options-page.png`, pagePng);
  check("the options screen's 240 x 320 pixels equal the native ones", pagePng.length > 0 && pagePng.equals(readFileSync(nativeOptionsPng)),
    `${pagePng.length} and ${readFileSync(nativeOptionsPng).length} bytes`);

  // Hard and nine points, then OK: the serve.
  await tap(kHard);
  await sleep(150);
  await tap(kNinePoints);
  await sleep(150);
  const chosen = last().vars;
  check('the options took the taps', chosen.level === 3 && chosen.winpoints === 9, JSON.stringify(chosen));
  await tap(kOk);
  await waitFor('the serve after OK', onFrame(kServeFrame));

  // The paddle follows a finger across the playfield.
  const paddleAt = async (x) => {
    await touch('touchMove', x, 200);
    await sleep(400);
    return centreX(sprite(last(), kPaddleChannel));
  };
  await touch('touchStart', 120, 200);
  const left = await paddleAt(40), right = await paddleAt(200), back = await paddleAt(40);
  await touch('touchEnd', 40, 200);
  check('the paddle follows the finger', right - left > 40 && Math.abs(back - left) < 8,
    `paddle centre at x ${left}, then ${right}, then ${back}`);
  await waitFor('a sound reaches Web Audio', () => devtools.evaluate('window.audioPeak > 0.01'), 20000);
  check('non-silent samples reach Web Audio', true, `peak ${(await devtools.evaluate('window.audioPeak')).toFixed(3)}`);

  // A missed ball: the handler that holds the playhead shows the explosion's eight pictures
  // (members 43 to 50 on channel 15), each one presented while it waits.
  const explosionChannel = 15, firstPicture = 43, lastPicture = 50;
  const rallyFrom = trace.length;
  await waitFor('the explosion after a miss', () => trace.slice(rallyFrom).some((e) => {
    const s = sprite(e, explosionChannel);
    return s && s[1] === lastPicture;
  }), 40000);
  const shown = [];
  for (const e of trace.slice(rallyFrom)) {
    const s = sprite(e, explosionChannel);
    if (s && s[1] >= firstPicture && s[1] <= lastPicture && !shown.some((p) => p.member === s[1]))
      shown.push({ member: s[1], ms: e.ms });
  }
  const inOrder = shown.length === 8 && shown.every((p, i) => p.member === firstPicture + i);
  const gaps = shown.slice(1).map((p, i) => p.ms - shown[i].ms);
  // On a sixth-of-a-second beat from the first picture, give or take what a busy machine delays
  // one presentation by.
  const offBeat = shown.map((p, i) => Math.abs(p.ms - shown[0].ms - i * 1000 / 6));
  check("the explosion's eight pictures are presented in order, a sixth of a second apart",
    inOrder && gaps.every((g) => g > 0) && offBeat.every((d) => d <= 120), `gaps ${gaps.join(', ')} ms`);

  // A hidden page is the background: another tab in front hides it, closing that tab shows it again.
  const version = await (await fetch(`http://127.0.0.1:${debugPort}/json/version`)).json();
  const browser = new DevTools(version.webSocketDebuggerUrl);
  await browser.opened();
  const { targetId } = await browser.send('Target.createTarget', { url: 'about:blank' });
  await waitFor('the page hidden behind another tab', () => devtools.evaluate('document.hidden'));
  // A handler that holds the playhead (an explosion) finishes first, as on the desktop; the
  // browser runs a hidden page's timers about once a second, so its waits take longer there.
  for (let still = 0, waited = 0; still < 2 && waited < 15; ++waited) {
    const before = trace.length;
    await sleep(1000);
    still = trace.length === before ? still + 1 : 0;
  }
  const hiddenFrom = trace.length;
  await sleep(1500);
  const framesWhileHidden = trace.length - hiddenFrom;
  const contextHidden = await devtools.evaluate('Module.SDL2.audioContext.state');
  await browser.send('Target.closeTarget', { targetId });
  await waitFor('the page visible again', () => devtools.evaluate('!document.hidden'));
  const shownFrom = trace.length;
  await sleep(1000);
  check('a hidden page shows no frames and plays no sound', framesWhileHidden === 0 && contextHidden === 'suspended',
    `${framesWhileHidden} frames in 1.5 s hidden, audio ${contextHidden}`);
  check('visible again, the game goes on', trace.length - shownFrom > 5, `${trace.length - shownFrom} frames in 1 s`);

  // Ctrl+Q is the quit button: the settings are saved and the page offers to play again (the
  // save is done when no write waits to reach IndexedDB).
  const control = { key: 'Control', code: 'ControlLeft', windowsVirtualKeyCode: 17, modifiers: 2 };
  const q = { key: 'q', code: 'KeyQ', windowsVirtualKeyCode: 81, modifiers: 2 };
  for (const [type, key] of [['rawKeyDown', control], ['rawKeyDown', q], ['keyUp', q], ['keyUp', control]])
    await devtools.send('Input.dispatchKeyEvent', { type, ...key });
  await waitFor('"Play again" after the quit key', () => devtools.evaluate('window.kestrelEnded === true && window.kestrelSaved > 0 && !Module.kestrelPage.saving && !Module.kestrelPage.pending && !document.getElementById("ended").classList.contains("hidden")'));
  check('quit shows "Play again"', true);

  // A reload keeps the options in IndexedDB.
  await loadAndReachTitle();
  const saved = await devtools.evaluate("new TextDecoder().decode(FS.readFile('/save/torvikset.txt'))");
  await tap(kStart);
  await waitFor('the options screen after the reload', onFrame(kOptionsFrames[1]));
  await sleep(300);
  const kept = last().vars;
  check('a reload keeps the options it chose', kept.level === 3 && kept.winpoints === 9, `torvikset.txt "${saved}", ${JSON.stringify(kept)}`);

  writeFileSync(`${work}/figures.json`, JSON.stringify({ firstFrameMs }));
  console.log(`first frame ${firstFrameMs.toFixed(0)} ms after navigation`);
}

try {
  await main();
} catch (e) {
  console.log(`FAIL: ${e.message}`);
  failures++;
} finally {
  chromium.kill();
}
console.log(failures === 0 ? 'browser test: all checks passed' : `browser test: ${failures} FAILED`);
process.exit(failures === 0 ? 0 : 1);
