// The page around the player: the screen fitted with sharp pixels beside a
// bar that never covers it; one copy of the game per site across the tabs;
// the files arriving with a progress bar, and a plain message when they do
// not; the data folder kept in IndexedDB, written whenever the page is
// hidden; the site kept for playing offline.
'use strict';
(() => {
  const site = JSON.parse(document.getElementById('site').textContent);
  const $ = (id) => document.getElementById(id);
  const canvas = $('canvas'), stage = $('stage'), bar = $('bar'), fullscreenButton = $('fullscreen');
  const params = new URLSearchParams(location.search);
  const screenWidth = 240, screenHeight = 320;
  // The site's own place: two copies at two paths of one host keep their own
  // saves and play one game each.
  const siteKey = `kestrel ${new URL('.', location.href).pathname}`;
  // Set on a page that reloads to take the game from another tab.
  const takeKey = 'kestrel-take-the-game';

  // What the tests and the benchmarks read.
  const state = window.kestrelPage = {
    phase: 'waiting',          // waiting, loading, playing, ended, moved, failed
    saves: { started: 0, completed: 0, failed: 0 },
    storage: null,             // true when the browser keeps the data folder
  };

  // ---- The screen and the bar -------------------------------------------------

  // The screen at the largest whole factor of the display's own pixels that
  // fits (a phone has two or three of them to a CSS pixel), else the largest
  // size that fits.
  function fitted(width, height) {
    const density = window.devicePixelRatio || 1;
    const exact = Math.max(0, Math.min(width * density / screenWidth, height * density / screenHeight));
    const factor = exact >= 1 ? Math.floor(exact) : exact;
    return { width: screenWidth * factor / density, height: screenHeight * factor / density, factor };
  }

  // The bar goes below the screen or beside it, wherever the screen is larger.
  function fit() {
    const width = window.innerWidth, height = window.innerHeight;
    const button = fullscreenButton.hidden ? { width: 0, height: 0 } : fullscreenButton.getBoundingClientRect();
    const padding = 8, least = 44;
    const barHeight = Math.max(least, button.height) + 2 * padding;
    const barWidth = Math.max(least, button.width) + 2 * padding;
    const below = fitted(width, height - barHeight), beside = fitted(width - barWidth, height);
    const side = beside.factor > below.factor;
    const screen = side ? beside : below;
    const area = side ? { width: width - barWidth, height } : { width, height: height - barHeight };
    document.body.classList.toggle('side', side);
    Object.assign(stage.style, { width: `${area.width}px`, height: `${area.height}px` });
    Object.assign(canvas.style, { width: `${screen.width}px`, height: `${screen.height}px` });
    Object.assign(bar.style, side
      ? { left: `${area.width}px`, top: '0', width: `${barWidth}px`, height: `${height}px` }
      : { left: '0', top: `${area.height}px`, width: `${width}px`, height: `${barHeight}px` });
  }
  window.addEventListener('resize', fit);

  // ---- Full screen ----------------------------------------------------------

  const root = document.documentElement;
  fullscreenButton.hidden = !(document.fullscreenEnabled && root.requestFullscreen);
  async function toggleFullscreen() {
    try {
      if (document.fullscreenElement) {
        await document.exitFullscreen();
      } else {
        await root.requestFullscreen({ navigationUI: 'hide' });
        if (screen.orientation && screen.orientation.lock) screen.orientation.lock('portrait').catch(() => {});
      }
    } catch (error) {
      console.warn(`kestrel: full screen refused (${error})`); // the page stays as it is
    }
  }
  function showFullscreenState() {
    fullscreenButton.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
    fit();
  }
  fullscreenButton.addEventListener('click', toggleFullscreen);
  document.addEventListener('fullscreenchange', showFullscreenState);
  showFullscreenState();

  // ---- Keys, touch and sound ------------------------------------------------

  // F11 and Alt+Enter are the page's full screen. Keys the game has no use for
  // keep their meaning in the browser: they never reach the player, which
  // would take them (reload, developer tools, Tab's focus, shortcuts). The
  // modifier keys themselves do reach it, so that Ctrl+Q stays the quit key.
  const isFullscreenKey = (e) => e.key === 'F11' || (e.altKey && e.key === 'Enter');
  const isModifier = (e) => ['Control', 'Shift', 'Alt', 'Meta', 'AltGraph'].includes(e.key);
  function isBrowserKey(e) {
    if (isModifier(e)) return false;
    if (e.key === 'Tab' || /^F([5-9]|10|12)$/.test(e.key)) return true;
    if (e.ctrlKey && e.code === 'KeyQ') return false;
    return e.ctrlKey || e.metaKey || e.altKey;
  }
  for (const type of ['keydown', 'keyup']) {
    window.addEventListener(type, (e) => {
      if (isFullscreenKey(e)) {
        e.preventDefault();
        e.stopImmediatePropagation();
        if (type === 'keydown' && !e.repeat) toggleFullscreen();
      } else if (isBrowserKey(e)) {
        e.stopImmediatePropagation();
      }
    }, true);
  }

  // Touch on the screen is the stylus: no scrolling, no zoom, and no mouse
  // events made up from touches. The page's buttons take their taps.
  for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel']) {
    document.addEventListener(type, (e) => {
      if (e.cancelable && !e.target.closest('button')) e.preventDefault();
    }, { passive: false });
  }
  document.addEventListener('dblclick', (e) => e.preventDefault());

  // Sound starts at the first touch, click or key (the events that let a page
  // start sound); a hidden page is the application in the background, and its
  // sound stops with it.
  const audioContext = () => window.Module && Module.SDL2 && Module.SDL2.audioContext;
  const playing = () => state.phase === 'playing';
  for (const type of ['touchend', 'pointerup', 'click', 'keydown']) {
    document.addEventListener(type, () => {
      const context = audioContext();
      if (context && context.state === 'suspended' && !document.hidden && playing()) context.resume();
    }, true);
  }
  function silence() {
    const context = audioContext();
    if (context && context.state === 'running') context.suspend();
  }

  // ---- Messages ---------------------------------------------------------------

  function showPanel(text, buttonText = '', action = null) {
    $('loading').hidden = true;
    $('panel').hidden = false;
    $('panel-text').textContent = text;
    const button = $('panel-button');
    button.hidden = !buttonText;
    button.textContent = buttonText;
    button.onclick = action;
  }
  function hidePanel() { $('panel').hidden = true; }

  let noticeTimer = 0;
  function notice(text) {
    $('notice').textContent = text;
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(() => { $('notice').textContent = ''; }, 10000);
  }

  function fail(text, error) {
    if (state.phase === 'failed' || state.phase === 'moved') return;
    console.warn(`kestrel: ${text}`, error);
    state.phase = 'failed';
    silence();
    showPanel(text, 'Try again', () => location.reload());
  }
  const kLoadFailed = 'The game could not be loaded. Check the connection and try again.';
  const kStartFailed = 'The game could not start in this browser.';
  window.addEventListener('error', (e) => {
    if (state.phase === 'loading' || state.phase === 'playing') fail('The game stopped because of an error.', e.error || e.message);
  });

  // ---- The saved game ---------------------------------------------------------

  const kFolder = '/save';
  let store = null;
  let lastSave = null;

  // After each file the player writes in its data folder: the whole folder to
  // the store, begun at once.
  function saveDataFolder() {
    if (!store || state.phase === 'moved') return;
    const files = FS.readdir(kFolder).filter((name) => name !== '.' && name !== '..')
      .map((name) => [name, FS.readFile(`${kFolder}/${name}`)]);
    state.saves.started++;
    const save = store.write(files);
    save.then(() => { state.saves.completed++; }, (error) => {
      state.saves.failed++;
      console.warn(`kestrel: the game could not be saved (${error})`);
      if (save === lastSave) notice('Your game could not be saved.');
    });
    lastSave = save;
  }

  // The game writes its settings as when it stops, and plays on: a hidden
  // page is the last one that surely runs (a phone may close it unseen).
  function saveNow() {
    if (playing()) Module._kestrel_save_settings();
  }
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) {
      saveNow();
      silence();
    } else if (playing()) {
      const context = audioContext();
      if (context) context.resume();
    }
  });
  window.addEventListener('pagehide', saveNow);

  // Whether the last save reached the store (waiting for it if need be).
  async function saved() {
    if (!store || !lastSave) return false;
    try {
      await lastSave;
      return true;
    } catch {
      return false;
    }
  }

  // ---- One copy of the game across the tabs -----------------------------------

  const channel = window.BroadcastChannel ? new BroadcastChannel(siteKey) : null;
  let releaseLock = null;

  // Resolves once this tab may play: at once, unless another tab of the site
  // has the game; then the page says so and offers to move it here. Browsers
  // without Web Locks play in every tab.
  async function takeTheGame() {
    if (!navigator.locks) return;
    const granted = new Promise((resolve) => {
      navigator.locks.request(siteKey, () => {
        resolve();
        return new Promise((release) => { releaseLock = release; });
      });
    });
    const askToMove = () => {
      if (channel) channel.postMessage('move');
      showPanel('Moving the game here…');
    };
    if (sessionStorage.getItem(takeKey)) {
      sessionStorage.removeItem(takeKey);
      askToMove();
    } else {
      // A tab reloaded in place may find its former self still letting go.
      const first = await Promise.race([granted.then(() => true), sleep(1000).then(() => false)]);
      if (!first) showPanel('The game is open in another tab.', 'Play here', askToMove);
    }
    await granted;
    hidePanel();
  }

  // Another tab asks for the game: it is saved, stopped, and let go.
  async function moveAway() {
    if (state.phase === 'moved' || !releaseLock) return;
    const wasPlaying = playing();
    if (wasPlaying) saveNow();
    const last = lastSave;
    state.phase = 'moved'; // from here on nothing this tab writes is kept
    silence();
    if (wasPlaying) Module._kestrel_quit();
    if (last) await last.catch(() => {});
    showPanel('The game moved to another tab.', 'Play here', () => {
      sessionStorage.setItem(takeKey, '1');
      location.reload();
    });
    releaseLock();
  }
  if (channel) channel.onmessage = (e) => { if (e.data === 'move') moveAway(); };

  // ---- Loading and running the player -----------------------------------------

  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const progress = $('progress');
  const totalBytes = site.bytes.js + site.bytes.wasm;
  function showProgress(bytes) { progress.value = Math.min(1, bytes / totalBytes); }

  // The module's bytes pass a counter on their way to the compiler.
  function counted(response) {
    if (!response.body) return response;
    const reader = response.body.getReader();
    let received = 0;
    const stream = new ReadableStream({
      async pull(controller) {
        const { done, value } = await reader.read();
        if (done) {
          controller.close();
          return;
        }
        received += value.byteLength;
        showProgress(site.bytes.js + received);
        controller.enqueue(value);
      },
    });
    return new Response(stream, { headers: { 'Content-Type': 'application/wasm' } });
  }

  async function instantiate(imports) {
    let response;
    try {
      response = await fetch(site.wasm);
      if (!response.ok) throw new Error(`${site.wasm}: ${response.status} ${response.statusText}`);
    } catch (error) {
      fail(kLoadFailed, error);
      throw error;
    }
    try {
      const body = counted(response);
      if (WebAssembly.instantiateStreaming) return await WebAssembly.instantiateStreaming(body, imports);
      return await WebAssembly.instantiate(await body.arrayBuffer(), imports);
    } catch (error) {
      // A broken connection ends the stream with a TypeError; anything else is the module itself.
      fail(error instanceof TypeError ? kLoadFailed : kStartFailed, error);
      throw error;
    }
  }

  function startPlayer(savedFiles) {
    state.phase = 'loading';
    const args = [];
    if (params.has('trace')) args.push('--trace', '/dev/stdout'); // for tests: a trace line per frame
    if (params.has('debug')) args.push('--debug');
    if (params.has('autoplay')) args.push('--autoplay'); // the demo: the built-in player plays
    window.Module = {
      canvas,
      arguments: args,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      locateFile: (path) => (path.endsWith('.wasm') ? site.wasm : path),
      instantiateWasm(imports, receive) {
        instantiate(imports).then(({ instance, module }) => receive(instance, module), () => {});
        return {};
      },
      preRun: [() => {
        // The data folder, filled from the store before the player starts.
        FS.mkdir(kFolder);
        for (const [name, bytes] of savedFiles) FS.writeFile(`${kFolder}/${name}`, bytes);
        // A game moved away while it loaded never starts here.
        if (state.phase === 'moved') addRunDependency('moved');
      }],
      onAbort: (what) => fail(state.phase === 'loading' ? kStartFailed : 'The game stopped because of an error.', what),
      // What the player tells the page (platform/web).
      kestrelPage: {
        saveData: saveDataFolder,
        firstFrame() {
          window.kestrelFirstFrameMs = performance.now();
          if (state.phase !== 'loading') return;
          state.phase = 'playing';
          $('loading').hidden = true;
          keepForOffline();
        },
        async ended(code) {
          if (state.phase === 'loading') return fail(kStartFailed, `exit code ${code}`);
          if (state.phase !== 'playing') return;
          state.phase = 'ended';
          silence();
          showPanel('Saving your game…');
          const text = (await saved()) ? 'Your game is saved.' : 'Your game could not be saved.';
          showPanel(text, 'Play again', () => location.reload());
        },
      },
    };
    const script = document.createElement('script');
    script.src = site.game;
    script.onload = () => showProgress(site.bytes.js);
    script.onerror = () => fail(kLoadFailed, `${site.game} did not arrive`);
    document.body.appendChild(script);
  }

  // The site's files kept by a service worker: after one visit the game
  // starts without a network.
  function keepForOffline() {
    if (!navigator.serviceWorker || params.has('no-worker')) return;
    navigator.serviceWorker.register('sw.js').catch((error) => console.warn(`kestrel: not kept for offline play (${error})`));
  }

  async function main() {
    fit();
    await takeTheGame();
    if (state.phase === 'moved') return;
    store = await SaveStore.open(siteKey);
    let savedFiles = new Map();
    if (store) {
      try {
        savedFiles = await store.readAll();
      } catch (error) {
        // Writing without having read would replace the saved game with a new one.
        console.warn(`kestrel: the saved game cannot be read (${error})`);
        store = null;
      }
    }
    state.storage = store !== null;
    if (!store) notice('This browser does not keep the options and totals: they last until the page closes.');
    startPlayer(savedFiles);
  }
  main();
})();
