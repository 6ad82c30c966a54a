// The site in a real browser: headless Chromium driven over the DevTools protocol, with node's
// own WebSocket (node --experimental-websocket) and no package. Pages are phone-sized and
// touched (Input.dispatchTouchEvent); each part runs in a browser context of its own, so
// that its storage, service worker and caches start empty.
//   node --experimental-websocket tests/web/browser_test.mjs BASE_URL HOST_DIR NEXT_SITE NATIVE_OPTIONS_PNG WORK_DIR
// BASE_URL serves HOST_DIR, where site/ and copy/ are the same site at two paths; the update
// test points site/ at NEXT_SITE (the site with other module files) for a while. Writes
// WORK_DIR/phone.png (the README's picture) and WORK_DIR/figures.json (the first frame's time).
import { spawn } from 'node:child_process';
import { readFileSync, writeFileSync, mkdirSync, rmSync, readlinkSync, symlinkSync, renameSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';

const [baseUrl, hostDir, nextSite, nativeOptionsPng, work] = process.argv.slice(2);
const siteUrl = `${baseUrl}site/`, copyUrl = `${baseUrl}copy/`;
const debugPort = 9400 + (process.pid % 500);
rmSync(work, { recursive: true, force: true });
mkdirSync(work, { recursive: true });

let failures = 0;
function check(name, ok, detail = '') {
  console.log(`${ok ? 'ok' : 'FAIL'}: ${name}${detail ? ` (${detail})` : ''}`);
  if (!ok) failures++;
  return ok;
}

// The game's screen (240 x 320) and its places, as the headless tests tap them.
const kStart = [54, 298], kOk = [183, 217];
const kTitleLoop = [31, 40], kOptionsFrame = 54, kServeFrame = 55, kOverFrame = 57;
const kPaddleChannel = 20, kHardChannel = 20, kSceneTwoChannel = 22, kThreePointsChannel = 23;
const kSoundButtonChannel = 33, kStartButtonChannel = 31;
const kSaved = 'Your game is saved.', kNotSaved = 'Your game could not be saved.';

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
    this.socket.onclose = () => {
      for (const { reject } of this.waiting.values()) reject(new Error('the page went away'));
      this.waiting.clear();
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
    if (r.exceptionDetails) throw new Error(`${expression.slice(0, 200)}: ${JSON.stringify(r.exceptionDetails).slice(0, 500)}`);
    return r.result.value;
  }
  close() { this.socket.close(); }
}

// What every page records for the checks, before its own scripts run: the progress bar's
// values, the messages it shows with the saves done at that moment, the notices, and the keys
// whose browser meaning was taken away. A URL's test=... breaks the storage on purpose.
const recorder = `(() => {
  window.seen = { progress: [], panel: [], notices: [], prevented: [], loadingShown: false };
  const preventDefault = Event.prototype.preventDefault;
  Event.prototype.preventDefault = function () {
    if (this.type === 'keydown') window.seen.prevented.push(this.key);
    return preventDefault.call(this);
  };
  document.addEventListener('DOMContentLoaded', () => {
    const $ = (id) => document.getElementById(id);
    seen.loadingShown = !$('loading').hidden;
    new MutationObserver(() => seen.progress.push(Number($('progress').value)))
      .observe($('progress'), { attributes: true, attributeFilter: ['value'] });
    new MutationObserver(() => seen.panel.push({ text: $('panel-text').textContent, saves: { ...kestrelPage.saves } }))
      .observe($('panel-text'), { childList: true, characterData: true, subtree: true });
    new MutationObserver(() => { if ($('notice').textContent) seen.notices.push($('notice').textContent); })
      .observe($('notice'), { childList: true, characterData: true, subtree: true });
  });
  const test = new URLSearchParams(location.search).get('test');
  if (test === 'no-indexeddb') Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });
  if (test === 'refused') {
    IDBFactory.prototype.open = function () {
      const request = { error: new DOMException('storage is turned off', 'InvalidStateError') };
      setTimeout(() => request.onerror && request.onerror(new Event('error')));
      return request;
    };
  }
  if (test === 'aborted') {
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...args) {
      const request = put.apply(this, args);
      this.transaction.abort();
      return request;
    };
  }
  if (test === 'unanswered') {
    const transaction = IDBDatabase.prototype.transaction;
    IDBDatabase.prototype.transaction = function (names, mode, options) {
      if (mode !== 'readwrite') return transaction.call(this, names, mode, options);
      return { objectStore: () => ({ put() {} }), commit() {} };
    };
  }
  if (test === 'gamepad') {
    const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
    window.pad = { id: 'Test pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard',
                   axes: [0, 0, 0, 0], buttons, timestamp: 1 };
    navigator.getGamepads = () => [window.pad, null, null, null];
    window.setPad = (axes, pressed) => {
      pad.axes = axes;
      pad.buttons = buttons.map((b, i) => ({ pressed: pressed.includes(i), touched: pressed.includes(i), value: pressed.includes(i) ? 1 : 0 }));
      pad.timestamp++;
    };
  }
})();`;

let browser;
async function newContext() {
  return (await browser.send('Target.createBrowserContext', { disposeOnDetach: false })).browserContextId;
}

// One tab: its DevTools connection, the trace its player prints (?trace) and its taps.
class Page {
  static async open(contextId, { width = 360, height = 640, density = 2 } = {}) {
    const { targetId } = await browser.send('Target.createTarget', { url: 'about:blank', browserContextId: contextId });
    const page = new Page(targetId, new DevTools(`ws://127.0.0.1:${debugPort}/devtools/page/${targetId}`));
    await page.devtools.opened();
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    await page.send('Page.addScriptToEvaluateOnNewDocument', { source: recorder });
    await page.setSize(width, height, density);
    await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    return page;
  }

  constructor(targetId, devtools) {
    this.targetId = targetId;
    this.devtools = devtools;
    this.trace = [];
    this.context = null; // the document whose trace counts: the newest one
    devtools.listeners.push((m) => {
      if (m.method === 'Runtime.executionContextCreated' && m.params.context.auxData.isDefault) {
        this.context = m.params.context.id;
        this.trace.length = 0;
      } else if (m.method === 'Runtime.consoleAPICalled') {
        if (m.params.executionContextId !== this.context) return;
        const text = m.params.args[0] && m.params.args[0].value;
        if (typeof text === 'string' && text.startsWith('{"ms":')) this.trace.push(JSON.parse(text));
        else if (m.params.type === 'error' || m.params.type === 'warning') console.log(`  page ${m.params.type}: ${text}`);
      } else if (m.method === 'Runtime.exceptionThrown') {
        console.log(`  page exception: ${JSON.stringify(m.params.exceptionDetails).slice(0, 300)}`);
      }
    });
  }

  send(method, params) { return this.devtools.send(method, params); }
  evaluate(expression) { return this.devtools.evaluate(expression); }
  last() { return this.trace[this.trace.length - 1]; }
  async setSize(width, height, density) {
    await this.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: density, mobile: true });
  }
  async close() {
    this.devtools.close();
    await browser.send('Target.closeTarget', { targetId: this.targetId });
  }

  async waitFor(what, test, ms = 20000) {
    const until = Date.now() + ms;
    while (Date.now() < until) {
      // A page on its way (still about:blank, or reloading) answers nothing yet.
      if (await Promise.resolve().then(test).catch(() => false)) return true;
      await sleep(50);
    }
    const last = this.last();
    check(what, false, `not within ${ms} ms; ${this.trace.length} frames seen, the last ${JSON.stringify(last && { ms: last.ms, frame: last.frame })}`);
    throw new Error(`gave up waiting: ${what}`);
  }
  onFrame(frame) { return () => this.last() && this.last().frame === frame; }
  async load(url, query = 'trace') {
    // What the page prints until the new document starts is the old one's.
    this.context = null;
    this.trace.length = 0;
    await this.send('Page.navigate', { url: `${url}?${query}` });
  }
  // START answers once the title's animation has reached its loop.
  async loadToTitle(url, query = 'trace') {
    await this.load(url, query);
    await this.waitFor(`the title at ${url}`, () => { const e = this.last(); return e && e.frame >= kTitleLoop[0] && e.frame <= kTitleLoop[1]; });
  }
  panelText() { return this.evaluate("document.getElementById('panel').hidden ? '' : document.getElementById('panel-text').textContent"); }
  waitForPanel(text, ms) { return this.waitFor(`"${text}"`, async () => (await this.panelText()) === text, ms); }

  // A finger on the screen at screen pixel (x, y), or on a page element.
  async screenPoint(x, y) {
    const r = await this.evaluate('(() => { const r = Module.canvas.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()');
    return { x: r[0] + (x + 0.5) * r[2] / 240, y: r[1] + (y + 0.5) * r[3] / 320 };
  }
  async touch(type, point) {
    await this.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ ...point, id: 1 }] });
  }
  async tapAt(point) {
    await this.touch('touchStart', point);
    await sleep(80);
    await this.touch('touchEnd', point);
  }
  async tap([x, y]) { await this.tapAt(await this.screenPoint(x, y)); }
  async tapSprite(channel) {
    const s = this.last().sprites.find((e) => e[0] === channel);
    await this.tap([Math.round((s[2] + s[4]) / 2), Math.round((s[3] + s[5]) / 2)]);
  }
  async tapElement(id) {
    const r = await this.evaluate(`(() => { const r = document.getElementById('${id}').getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()`);
    await this.tapAt({ x: r[0], y: r[1] });
  }
  async key(key, code, keyCode, modifiers = 0) {
    const text = key === 'Tab' ? { type: 'keyDown', text: '\t' } : { type: 'rawKeyDown' };
    await this.send('Input.dispatchKeyEvent', { ...text, key, code, windowsVirtualKeyCode: keyCode, modifiers });
    await this.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, windowsVirtualKeyCode: keyCode, modifiers });
  }
  async quitKey() {
    const control = { key: 'Control', code: 'ControlLeft', windowsVirtualKeyCode: 17, modifiers: 2 };
    const q = { key: 'q', code: 'KeyQ', windowsVirtualKeyCode: 81, modifiers: 2 };
    for (const [type, key] of [['rawKeyDown', control], ['rawKeyDown', q], ['keyUp', q], ['keyUp', control]])
      await this.send('Input.dispatchKeyEvent', { type, ...key });
  }
  // The settings file as the site's database keeps it.
  storedSettings() {
    return this.evaluate(`new Promise((resolve) => {
      const request = indexedDB.open('kestrel ' + new URL('.', location.href).pathname, 1);
      request.onsuccess = () => {
        const get = request.result.transaction('files').objectStore('files').get('torvikset.txt');
        get.onsuccess = () => { resolve(get.result ? new TextDecoder().decode(get.result) : null); request.result.close(); };
      };
      request.onerror = () => resolve(null);
    })`);
  }
}

const sprite = (entry, channel) => entry.sprites.find((s) => s[0] === channel);
const centreX = (s) => (s[2] + s[4]) / 2;
const rectsMeet = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
// The player's screen (saved as a PNG by the player) against the canvas as the browser reads it
// back: how many pixels differ, the box around them and whether any of them is pure white.
const screenAgainstCanvas = (page) => page.evaluate(`(async () => {
  if (!Module.ccall('kestrel_save_screen', 'number', ['string'], ['/tmp/compare.png'])) return null;
  const picture = await createImageBitmap(new Blob([FS.readFile('/tmp/compare.png')], { type: 'image/png' }));
  const saved = new OffscreenCanvas(240, 320).getContext('2d');
  saved.drawImage(picture, 0, 0);
  const want = saved.getImageData(0, 0, 240, 320).data;
  const got = Module.canvas.getContext('2d').getImageData(0, 0, 240, 320).data;
  const r = { differing: 0, left: 240, top: 320, right: 0, bottom: 0, white: false };
  for (let i = 0; i < want.length; i += 4) {
    if (want[i] === got[i] && want[i + 1] === got[i + 1] && want[i + 2] === got[i + 2] && got[i + 3] === 255) continue;
    const x = (i / 4) % 240, y = Math.floor(i / 4 / 240);
    r.differing++;
    r.left = Math.min(r.left, x); r.top = Math.min(r.top, y);
    r.right = Math.max(r.right, x + 1); r.bottom = Math.max(r.bottom, y + 1);
    r.white ||= got[i] === 255 && got[i + 1] === 255 && got[i + 2] === 255;
  }
  return r; })()`);
const settingsLine = (v) => `${v.soundon} ${v.level} ${v.scene} ${v.winpoints} ${v.playertotal} ${v.comtotal}`;

// A first visit on a phone: the files arrive with a progress bar, the game plays by touch
// (the same pixels as natively), and a hidden page keeps what was chosen and won: the next
// visit after the tab was closed shows it.
async function firstVisitOnAPhone() {
  console.log('== a first visit on a phone');
  const context = await newContext();
  const page = await Page.open(context);
  // A slow line, so that the files take a while to arrive.
  await page.send('Network.enable');
  await page.send('Network.emulateNetworkConditions', { offline: false, latency: 20, downloadThroughput: 1.5e6, uploadThroughput: 1e6 });
  await page.loadToTitle(siteUrl);
  await page.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  const seen = await page.evaluate('window.seen');
  const steps = seen.progress.filter((p) => p > 0 && p < 1).length;
  check('a progress bar shows while the files arrive, then the title', seen.loadingShown && steps >= 3 && seen.progress.at(-1) === 1
    && await page.evaluate("document.getElementById('loading').hidden"), `${steps} steps between empty and full`);
  const firstFrameMs = await page.evaluate('window.kestrelFirstFrameMs');

  const named = await page.evaluate(`(() => {
    const icon = document.querySelector('link[rel=icon]');
    return { title: document.title, canvas: document.getElementById('canvas').getAttribute('aria-label'),
             live: document.getElementById('loading').getAttribute('aria-live'), icon: icon && icon.href,
             manifest: !!document.querySelector('link[rel=manifest]') }; })()`);
  const iconSize = await page.evaluate(`new Promise((resolve) => { const i = new Image(); i.onload = () => resolve([i.naturalWidth, i.naturalHeight]); i.onerror = () => resolve(null); i.src = ${JSON.stringify(named.icon)}; })`);
  check('the page is called by the game\'s name, its screen has a name, its loading is announced, it has an icon',
    named.title === 'Zenith Rally' && /Zenith Rally/.test(named.canvas) && named.live === 'polite' && named.manifest
      && iconSize && iconSize[0] === 32 && iconSize[1] === 32, JSON.stringify({ ...named, iconSize }));

  // At two display pixels to a CSS pixel, three display pixels to a screen pixel fill the width.
  const scale = await page.evaluate('Module.canvas.getBoundingClientRect().width * devicePixelRatio / 240');
  check('the screen is scaled by a whole factor of display pixels on the phone', scale === 3, `factor ${scale} in 360 x 640 at density 2`);
  check('no scrolling', await page.evaluate('document.scrollingElement.scrollHeight <= innerHeight'));
  const shot = await page.send('Page.captureScreenshot', { format: 'png' });
  writeFileSync(`${work}/phone.png`, Buffer.from(shot.data, 'base64'));

  // What SDL hands to Web Audio, measured at its processing node.
  const tapped = await page.evaluate(`(() => {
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
  const stateBefore = await page.evaluate('Module.SDL2.audioContext.state');

  // START: the options screen, pixel for pixel the native one.
  await page.tap(kStart);
  await page.waitFor('the options screen after START', page.onFrame(kOptionsFrame));
  await sleep(300);
  const audioState = await page.evaluate('Module.SDL2.audioContext.state');
  check('the audio context runs after the first tap', audioState === 'running', `${stateBefore} before, ${audioState} after`);
  const png = await page.evaluate(`(() => {
    if (!Module.ccall('kestrel_save_screen', 'number', ['string'], ['/tmp/screen.png'])) return '';
    const bytes = FS.readFile('/tmp/screen.png'); let s = '';
    for (const b of bytes) s += String.fromCharCode(b);
    return btoa(s); })()`);
  const pagePng = Buffer.from(png, 'base64');
  writeFileSync(`${work}/options-page.png`, pagePng);
  check("the options screen's 240 x 320 pixels equal the native ones", pagePng.length > 0 && pagePng.equals(readFileSync(nativeOptionsPng)),
    `${pagePng.length} and ${readFileSync(nativeOptionsPng).length} bytes`);
  // And the canvas (opaque, desynchronized) holds those pixels, as the browser reads them back.
  const onCanvas = await screenAgainstCanvas(page);
  check('the canvas shows the options screen\'s pixels', onCanvas && onCanvas.differing === 0, JSON.stringify(onCanvas));

  // Hard, the second playfield, three points; then OK: the serve.
  for (const channel of [kHardChannel, kSceneTwoChannel, kThreePointsChannel]) {
    await page.tapSprite(channel);
    await sleep(150);
  }
  const chosen = page.last().vars;
  check('the options took the taps', chosen.level === 3 && chosen.winpoints === 3, JSON.stringify(chosen));
  await page.tap(kOk);
  await page.waitFor('the serve after OK', page.onFrame(kServeFrame));

  // The paddle follows a finger across the playfield.
  const paddleAt = async (x) => {
    await page.touch('touchMove', await page.screenPoint(x, 200));
    await sleep(400);
    return centreX(sprite(page.last(), kPaddleChannel));
  };
  await page.touch('touchStart', await page.screenPoint(120, 200));
  const left = await paddleAt(40), right = await paddleAt(200), back = await paddleAt(40);
  await page.touch('touchEnd', await page.screenPoint(40, 200));
  check('the paddle follows the finger', right - left > 40 && Math.abs(back - left) < 8, `paddle centre at x ${left}, then ${right}, then ${back}`);
  await page.waitFor('a sound reaches Web Audio', () => page.evaluate('window.audioPeak > 0.01'), 20000);
  check('non-silent samples reach Web Audio', true, `peak ${(await page.evaluate('window.audioPeak')).toFixed(3)}`);

  // A missed ball: the handler that holds the playhead shows the explosion's eight pictures
  // (members 43 to 50 on channel 15), each one presented while it waits.
  const explosionChannel = 15, firstPicture = 43, lastPicture = 50;
  const rallyFrom = page.trace.length;
  await page.waitFor('the explosion after a miss', () => page.trace.slice(rallyFrom).some((e) => {
    const s = sprite(e, explosionChannel);
    return s && s[1] === lastPicture;
  }), 40000);
  const shown = [];
  for (const e of page.trace.slice(rallyFrom)) {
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

  // The match plays out (three points), and its result counts in the totals.
  await page.waitFor('the end of the match', page.onFrame(kOverFrame), 120000);
  await sleep(300);
  const won = { ...page.last().vars, scene: 2 };
  check('the match is counted', won.playertotal + won.comtotal === 1, JSON.stringify(won));

  // Another tab in front hides the page: it saves what the game would save when it stops, and
  // plays on when it is shown again.
  const savesBefore = await page.evaluate('kestrelPage.saves.completed');
  const other = await Page.open(context);
  await page.waitFor('the page hidden behind another tab', () => page.evaluate('document.hidden'));
  await page.waitFor('a save when the page is hidden', async () => (await page.evaluate('kestrelPage.saves.completed')) > savesBefore, 5000);
  const stored = await page.storedSettings();
  check('a hidden page keeps the options and the totals in IndexedDB', stored === settingsLine(won), `"${stored}", expected "${settingsLine(won)}"`);
  const hiddenFrom = page.trace.length;
  await sleep(1500);
  const framesWhileHidden = page.trace.length - hiddenFrom;
  const contextHidden = await page.evaluate('Module.SDL2.audioContext.state');
  await other.close();
  await page.waitFor('the page visible again', () => page.evaluate('!document.hidden'));
  const shownFrom = page.trace.length;
  await sleep(1000);
  check('a hidden page shows no frames and plays no sound', framesWhileHidden === 0 && contextHidden === 'suspended',
    `${framesWhileHidden} frames in 1.5 s hidden, audio ${contextHidden}`);
  check('visible again, the game goes on', page.trace.length - shownFrom > 5, `${page.trace.length - shownFrom} frames in 1 s`);

  // Hidden again, then closed without a word: the next visit has it all.
  const third = await Page.open(context);
  await page.waitFor('the page hidden again', () => page.evaluate('document.hidden'));
  await sleep(500);
  await page.close();
  const next = await Page.open(context);
  await next.loadToTitle(siteUrl);
  await next.tap(kStart);
  await next.waitFor('the options screen on the next visit', next.onFrame(kOptionsFrame));
  await sleep(300);
  const kept = next.last().vars;
  check('a closed tab loses nothing: the next visit shows the options and the totals',
    kept.level === 3 && kept.winpoints === 3 && kept.playertotal === won.playertotal && kept.comtotal === won.comtotal
      && kept.scenemember === won.scenemember, JSON.stringify(kept));
  await third.close();
  await next.close();
  writeFileSync(`${work}/figures.json`, JSON.stringify({ firstFrameMs }));
  console.log(`first frame ${firstFrameMs.toFixed(0)} ms after navigation`);
}

// The quit key saves, and "Your game is saved." comes only once the save is in IndexedDB: a
// tap on "Play again" right after it never loses the save, five times in a row.
async function quitAndPlayAgain() {
  console.log('== quit, "Your game is saved.", "Play again"');
  const page = await Page.open(await newContext());
  await page.loadToTitle(siteUrl);
  let sound = page.last().vars.soundon;
  for (let round = 1; round <= 5; round++) {
    await page.tapSprite(kSoundButtonChannel);
    await page.waitFor('the sound button answers', () => page.last().vars.soundon !== sound, 5000);
    sound = page.last().vars.soundon;
    await page.quitKey();
    await page.waitForPanel(kSaved, 10000);
    const panel = (await page.evaluate('window.seen.panel')).find((p) => p.text === kSaved);
    const afterSave = panel.saves.completed === panel.saves.started && panel.saves.failed === 0;
    const button = await page.evaluate("document.getElementById('panel-button').textContent");
    page.trace.length = 0;
    await page.tapElement('panel-button');
    await page.waitFor(`the title after "Play again" (round ${round})`, () => { const e = page.last(); return e && e.frame >= kTitleLoop[0]; });
    const again = page.last().vars.soundon;
    check(`round ${round}: "${kSaved}" after the save completed; "${button}" reloads with the save kept`,
      afterSave && button === 'Play again' && again === sound, `sound ${sound} saved, ${again} after the reload; saves at the message ${JSON.stringify(panel.saves)}`);
  }
  await page.close();
}

// A save the browser refuses, aborts or never answers says so, in bounded time.
async function failedSaves() {
  console.log('== saves that fail');
  for (const test of ['aborted', 'unanswered']) {
    const page = await Page.open(await newContext());
    await page.loadToTitle(siteUrl, `trace&test=${test}`);
    const start = Date.now();
    await page.quitKey();
    await page.waitForPanel(kNotSaved, 15000);
    const shown = (await page.evaluate('window.seen.panel')).map((p) => p.text);
    check(`a save that is ${test} says that the game could not be saved`, !shown.includes(kSaved),
      `after ${Date.now() - start} ms; messages ${JSON.stringify(shown)}`);
    await page.close();
  }
}

// Without storage the game plays with its defaults and says once that the options will not be kept.
async function noStorage() {
  console.log('== no storage');
  for (const test of ['no-indexeddb', 'refused']) {
    const page = await Page.open(await newContext());
    await page.loadToTitle(siteUrl, `trace&test=${test}`);
    await page.tap(kStart);
    await page.waitFor('the options screen', page.onFrame(kOptionsFrame));
    const v = page.last().vars;
    const notices = await page.evaluate('window.seen.notices');
    check(`${test}: the game plays with the defaults and says once that the options will not be kept`,
      v.soundon === 1 && v.level === 1 && v.winpoints === 3 && notices.length === 1 && /not keep/.test(notices[0]),
      `notices ${JSON.stringify(notices)}`);
    await page.close();
  }
}

// One copy at a time: a second tab of the site offers to play there, which moves the game with
// its save; a copy of the site at another path is another game with its own save.
async function oneCopyAtATime() {
  console.log('== one copy at a time');
  const context = await newContext();
  const first = await Page.open(context);
  await first.loadToTitle(siteUrl);
  await first.tapSprite(kSoundButtonChannel);
  await first.waitFor('the sound off in the first tab', () => first.last().vars.soundon === 0, 5000);

  const second = await Page.open(context);
  await second.load(siteUrl);
  await second.waitForPanel('The game is open in another tab.', 10000);
  check('a second tab says that the game is open in another tab and plays nothing', second.trace.length === 0
    && await second.evaluate("document.getElementById('panel-button').textContent") === 'Play here');
  await second.tapElement('panel-button');
  await second.waitFor('the title in the second tab', () => { const e = second.last(); return e && e.frame >= kTitleLoop[0]; });
  const firstPanel = await first.panelText();
  await browser.send('Target.activateTarget', { targetId: first.targetId });
  await first.waitFor('the first tab in front', () => first.evaluate('!document.hidden'));
  const firstFrames = first.trace.length;
  await sleep(1000);
  check('"Play here" moves the game: the first tab says so and stops, in front again', firstPanel === 'The game moved to another tab.'
    && first.trace.length === firstFrames, `"${firstPanel}", ${first.trace.length - firstFrames} frames after`);
  check('the game moved with its save', second.last().vars.soundon === 0, JSON.stringify(second.last().vars));

  const elsewhere = await Page.open(context);
  await elsewhere.loadToTitle(copyUrl);
  check('the site at another path is a game of its own, with its own save',
    elsewhere.last().vars.soundon === 1 && (await elsewhere.panelText()) === '', JSON.stringify(elsewhere.last().vars));
  for (const page of [first, second, elsewhere]) await page.close();
}

// The page's own buttons and keys, at any size: the full-screen button beside the screen,
// never on it; F11 and Alt+Enter full screen; the browser's keys left to the browser.
async function buttonsAndKeys() {
  console.log('== buttons and keys');
  const page = await Page.open(await newContext(), { width: 200, height: 200, density: 1 });
  // Focused as the tab in front of a window is (Tab moves the focus only there).
  await page.send('Emulation.setFocusEmulationEnabled', { enabled: true });
  await page.loadToTitle(siteUrl);
  const layout = async () => page.evaluate(`(() => {
    const box = (id) => { const r = document.getElementById(id).getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; };
    return { canvas: box('canvas'), button: box('fullscreen'), width: innerWidth, height: innerHeight, density: devicePixelRatio }; })()`);
  for (const [width, height, density] of [[200, 200, 1], [360, 640, 2], [640, 360, 2], [1024, 768, 1], [320, 300, 3]]) {
    await page.setSize(width, height, density);
    await sleep(300);
    const l = await layout();
    const factor = (l.canvas.right - l.canvas.left) * l.density / 240;
    const inside = l.button.left >= 0 && l.button.top >= 0 && l.button.right <= l.width && l.button.bottom <= l.height;
    check(`${width} x ${height}: the full-screen button is on the page and not on the screen`,
      inside && !rectsMeet(l.button, l.canvas) && (factor < 1 || Number.isInteger(Math.round(factor * 1000) / 1000)),
      `button ${JSON.stringify(l.button)}, screen ${JSON.stringify(l.canvas)}, factor ${factor.toFixed(3)}`);
  }
  await page.setSize(360, 640, 2);
  await sleep(300);
  const label = () => page.evaluate("document.getElementById('fullscreen').textContent");
  const full = () => page.evaluate('!!document.fullscreenElement');
  const before = await label();
  await page.tapElement('fullscreen');
  await page.waitFor('full screen after a tap', async () => (await full()) && (await label()) !== before, 5000);
  const during = await label();
  const factor = await page.evaluate('Module.canvas.getBoundingClientRect().width * devicePixelRatio / 240');
  await page.key('F11', 'F11', 122);
  await page.waitFor('F11 leaves full screen', async () => !(await full()) && (await label()) === before, 5000);
  check('"Full screen" answers a tap, says what it will do, and F11 leaves as it came',
    before === 'Full screen' && during === 'Leave full screen' && Number.isInteger(factor) && (await label()) === 'Full screen',
    `"${before}", then "${during}" at factor ${factor}`);
  await page.key('Enter', 'Enter', 13, 1);
  await page.waitFor('Alt+Enter: full screen', full, 5000);
  await page.key('Enter', 'Enter', 13, 1);
  await page.waitFor('Alt+Enter again: not full screen', async () => !(await full()), 5000);
  check('Alt+Enter takes the page into full screen and out', true);

  // Keys the game does not use keep their meaning in the browser; the ones it uses are its own.
  await page.evaluate("document.getElementById('canvas').focus(); window.seen.prevented.length = 0");
  await page.key('F12', 'F12', 123);
  await page.key('Tab', 'Tab', 9);
  const focused = await page.evaluate('document.activeElement && document.activeElement.id');
  await page.key('ArrowLeft', 'ArrowLeft', 37);
  const prevented = await page.evaluate('window.seen.prevented');
  check('F12 and Tab keep their browser meaning (Tab moves the focus), the arrows go to the game',
    !prevented.includes('F12') && !prevented.includes('Tab') && focused === 'fullscreen' && prevented.includes('ArrowLeft'),
    `taken from the browser: ${JSON.stringify(prevented)}; focus on ${focused}`);
  // Reload (F5, Ctrl+R) is left to the browser too; headless Chromium has no reload key of its
  // own, so what is seen here is that the page leaves them alone.
  await page.evaluate('window.seen.prevented.length = 0');
  await page.key('F5', 'F5', 116);
  await page.key('r', 'KeyR', 82, 2);
  const reloadKeys = await page.evaluate('window.seen.prevented');
  check('F5 and Ctrl+R are left to the browser', !reloadKeys.includes('F5') && !reloadKeys.includes('r'),
    `taken from the browser: ${JSON.stringify(reloadKeys)}`);
  await page.close();
}

// Files that do not arrive or do not compile, and a module that breaks later: a plain message and
// "Try again", which loads the game once the files are there.
async function loadingFailures() {
  console.log('== loading failures');
  const page = await Page.open(await newContext());
  await page.send('Fetch.enable', { patterns: [{ urlPattern: '*kestrel.*' }] });
  let spoil = null;
  page.devtools.listeners.push(async (m) => {
    if (m.method !== 'Fetch.requestPaused') return;
    const { requestId, request } = m.params;
    const wanted = spoil && request.url.endsWith(spoil.ending);
    if (wanted && spoil.how === 'fail') await page.send('Fetch.failRequest', { requestId, errorReason: 'ConnectionFailed' });
    else if (wanted) await page.send('Fetch.fulfillRequest', { requestId, responseCode: 200, body: Buffer.from('not a module').toString('base64'),
      responseHeaders: [{ name: 'Content-Type', value: 'application/wasm' }] });
    else await page.send('Fetch.continueRequest', { requestId });
  });
  const loadFailed = 'The game could not be loaded. Check the connection and try again.';
  for (const [what, ending, how, text] of [['the script does not arrive', '.js', 'fail', loadFailed],
    ['the module does not arrive', '.wasm', 'fail', loadFailed],
    ['the module does not compile', '.wasm', 'garbage', 'The game could not start in this browser.']]) {
    spoil = { ending, how };
    await page.load(siteUrl);
    await page.waitForPanel(text, 10000);
    const button = await page.evaluate("document.getElementById('panel-button').textContent");
    check(`${what}: a plain message and "Try again"`, button === 'Try again' && await page.evaluate("document.getElementById('loading').hidden"));
  }
  spoil = null;
  page.trace.length = 0;
  await page.tapElement('panel-button');
  await page.waitFor('the title after "Try again"', () => page.evaluate("document.getElementById('loading').hidden && kestrelPage.phase === 'playing'"));
  check('"Try again" loads the game once its files arrive', true);
  // A fault inside the module while it plays: an access far outside its memory.
  await page.evaluate('setTimeout(() => Module._kestrel_save_screen(-16)); true');
  await page.waitForPanel('The game stopped because of an error.', 5000);
  check('a module that breaks while it plays says so and offers "Try again"',
    await page.evaluate("document.getElementById('panel-button').textContent") === 'Try again');
  await page.close();
}

// A gamepad plays as on the desktop: its stick moves the pointer (the paddle follows it), A
// presses where the pointer is, Back is the quit button.
async function gamepad() {
  console.log('== a gamepad');
  const page = await Page.open(await newContext());
  await page.loadToTitle(siteUrl, 'trace&test=gamepad');
  // To the bottom left corner at full tilt, then gently along to the middle of START.
  const start = sprite(page.last(), kStartButtonChannel);
  const [cx, cy] = [(start[2] + start[4]) / 2, (start[3] + start[5]) / 2];
  const kPadSpeed = 160; // screen pixels a second
  // The pointer's speed with the stick at `tilt` (a dead zone of 0.2, then a square law to 360/s).
  const stickSpeed = (tilt) => 360 * ((tilt - 0.2) / 0.8) ** 2;
  const hold = async (axes, buttons, ms) => {
    await page.evaluate(`setPad(${JSON.stringify(axes)}, ${JSON.stringify(buttons)})`);
    await sleep(ms);
    await page.evaluate('setPad([0, 0, 0, 0], [])');
  };
  const kRight = 15, kUp = 12, kA = 0, kBack = 8;
  // A stick at rest reports a little noise before it is pushed (SDL takes the first report of
  // an axis for its rest position).
  await hold([0.02, -0.02, 0, 0], [], 100);
  await hold([-1, 1, 0, 0], [], 1500);
  await hold([0.6, 0, 0, 0], [], 1000 * cx / stickSpeed(0.6));
  await hold([0, -0.4, 0, 0], [], 1000 * (319 - cy) / stickSpeed(0.4));
  await hold([0, 0, 0, 0], [kA], 150);
  await page.waitFor('the options screen after A on START', page.onFrame(kOptionsFrame), 10000);
  check('the pad moves the pointer and A presses START', true, `START at ${cx}, ${cy}`);
  // The pointer is drawn over the canvas only: a white cross on a black outline, 12 pixels wide.
  await sleep(300);
  const drawn = await screenAgainstCanvas(page);
  check('the pointer shows on the canvas, not in the screen\'s pixels', drawn && drawn.differing > 20 && drawn.white
    && drawn.right - drawn.left <= 12 && drawn.bottom - drawn.top <= 12 && rectsMeet(drawn, { left: start[2], top: start[3], right: start[4], bottom: start[5] }),
    JSON.stringify(drawn));
  await page.tap(kOk);
  await page.waitFor('the serve after OK', page.onFrame(kServeFrame));
  const paddle = () => centreX(sprite(page.last(), kPaddleChannel));
  // Up from START into the playfield, where the paddle follows the pointer.
  await hold([0, 0, 0, 0], [kUp], 1000 * 100 / kPadSpeed);
  await sleep(200);
  const from = paddle();
  await hold([1, 0, 0, 0], [], 500);
  await sleep(200);
  const rightward = paddle();
  await hold([-1, 0, 0, 0], [], 700);
  await sleep(200);
  const leftward = paddle();
  check('the stick moves the paddle', rightward > from + 40 && leftward < rightward - 40, `paddle centre at x ${from}, ${rightward}, then ${leftward}`);
  await hold([0, 0, 0, 0], [kBack], 150);
  await page.waitForPanel(kSaved, 10000);
  check('Back is the quit button: the game is saved', true);
  await page.close();
}

// After one visit the game starts with no network; a new build takes over whole at the next
// load; the browser finds the site installable.
async function offlineAndUpdates() {
  console.log('== offline, updates, installing');
  // The browser's own profile: a context made over DevTools is private, where nothing installs.
  const page = await Page.open(undefined);
  await page.loadToTitle(siteUrl);
  const version = (dir) => /const version = '([0-9a-f]+)'/.exec(readFileSync(`${dir}/sw.js`, 'utf8'))[1];
  const kept = (v) => page.evaluate(`(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    const names = await caches.keys();
    return !!(navigator.serviceWorker.controller && registration && registration.active && !registration.installing
      && !registration.waiting && names.some((n) => n.endsWith(' ${v}')));
  })()`);
  const siteLink = `${hostDir}/site`, firstSite = readlinkSync(siteLink);
  const pointSiteAt = (target) => { symlinkSync(target, `${siteLink}.new`); renameSync(`${siteLink}.new`, siteLink); };
  await page.waitFor('the site kept by its service worker', () => kept(version(firstSite)), 20000);
  const { installabilityErrors } = await page.send('Page.getInstallabilityErrors');
  check('the browser finds the site installable', installabilityErrors.length === 0, JSON.stringify(installabilityErrors));

  // No network: the browser is offline and the host serves nothing.
  await page.send('Network.enable');
  await page.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  pointSiteAt(`${hostDir}/nothing`);
  try {
    await page.loadToTitle(siteUrl);
    const title = await page.evaluate('document.title');
    await page.tap(kStart);
    await page.waitFor('the options screen offline', page.onFrame(kOptionsFrame));
    check('offline, a reload starts the game and it plays', title === 'Zenith Rally', title);
  } finally {
    await page.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    pointSiteAt(firstSite);
  }

  // A new build on the host: the load that finds it still runs the old one, whole, while the new
  // one is fetched; the load after it runs the new one, all of it.
  const siteOf = (dir) => JSON.parse(readFileSync(`${dir}/index.html`, 'utf8').match(/<script id="site" type="application\/json">(.*?)<\/script>/)[1]);
  const runsWhole = async (build) => {
    const loaded = (await page.evaluate("performance.getEntriesByType('resource').map((e) => e.name.split('/').pop())"))
      .filter((n) => /^kestrel\./.test(n));
    const runs = await page.evaluate("JSON.parse(document.getElementById('site').textContent)");
    return { whole: runs.game === build.game && runs.wasm === build.wasm && loaded.length === 2
      && loaded.includes(build.game) && loaded.includes(build.wasm), detail: `runs ${runs.game} with ${runs.wasm}; fetched ${JSON.stringify(loaded)}` };
  };
  pointSiteAt(nextSite);
  try {
    await page.loadToTitle(siteUrl);
    const old = await runsWhole(siteOf(firstSite));
    await page.waitFor('the new version kept', () => kept(version(nextSite)), 20000);
    await page.loadToTitle(siteUrl);
    const updated = await runsWhole(siteOf(nextSite));
    check('a new build takes over whole at the next load, and never half', old.whole && updated.whole,
      `the load that found it: ${old.detail}; the next: ${updated.detail}`);
  } finally {
    pointSiteAt(firstSite);
  }
  await page.close();
}

async function main() {
  for (let i = 0; i < 100 && !browser; i++) {
    try {
      const version = await (await fetch(`http://127.0.0.1:${debugPort}/json/version`)).json();
      browser = new DevTools(version.webSocketDebuggerUrl);
    } catch { await sleep(100); }
  }
  if (!browser) throw new Error('chromium does not answer');
  await browser.opened();
  const parts = [firstVisitOnAPhone, quitAndPlayAgain, failedSaves, noStorage, oneCopyAtATime, buttonsAndKeys,
    loadingFailures, gamepad, offlineAndUpdates];
  const only = process.env.KESTREL_WEB_ONLY;
  for (const part of parts) {
    if (only && !only.split(',').includes(part.name)) continue;
    try {
      await part();
    } catch (e) {
      check(part.name, false, e.message);
    }
  }
}

try {
  await main();
} catch (e) {
  check('the browser test', false, e.message);
} finally {
  chromium.kill();
}
console.log(failures === 0 ? 'browser test: all checks passed' : `browser test: ${failures} FAILED`);
process.exit(failures === 0 ? 0 : 1);
