// The time from navigation to the player's first frame in headless Chromium, over several loads,
// each with a cold cache: the browser's cache (compiled code with it) and the site's storage
// (service worker, caches, IndexedDB) are cleared before it.
//   node --experimental-websocket bench/web/first_frame.mjs SITE_URL LOADS PROFILE_DIR
// Prints one line: the times in milliseconds, in load order.
import { spawn } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';

const [url, loads, profile] = [process.argv[2], Number(process.argv[3] || 5), process.argv[4]];
const port = 9900 + (process.pid % 90);
const chromium = spawn('chromium', ['--headless=new', '--no-sandbox', '--disable-gpu', '--mute-audio',
  `--remote-debugging-port=${port}`, `--user-data-dir=${profile}`, 'about:blank'], { stdio: 'ignore' });
try {
  let target;
  for (let i = 0; i < 100 && !target; i++) {
    try { target = (await (await fetch(`http://127.0.0.1:${port}/json/list`)).json()).find((t) => t.type === 'page'); }
    catch { await sleep(100); }
  }
  const socket = new WebSocket(target.webSocketDebuggerUrl);
  await new Promise((resolve) => { socket.onopen = resolve; });
  let id = 0;
  const pending = new Map();
  socket.onmessage = (e) => { const m = JSON.parse(e.data); if (pending.has(m.id)) { pending.get(m.id)(m.result); pending.delete(m.id); } };
  const send = (method, params = {}) => new Promise((resolve) => { pending.set(++id, resolve); socket.send(JSON.stringify({ id, method, params })); });
  await send('Emulation.setDeviceMetricsOverride', { width: 360, height: 640, deviceScaleFactor: 2, mobile: true });
  const times = [];
  await send('Network.enable');
  for (let n = 0; n < loads; n++) {
    await send('Page.navigate', { url: 'about:blank' });
    await send('Network.clearBrowserCache');
    await send('Storage.clearDataForOrigin', { origin: new URL(url).origin, storageTypes: 'all' });
    await send('Page.navigate', { url });
    let ms;
    for (let i = 0; i < 300 && ms === undefined; i++) {
      await sleep(20);
      ms = (await send('Runtime.evaluate', { expression: 'window.kestrelFirstFrameMs', returnByValue: true })).result.value;
    }
    times.push(Math.round(ms));
  }
  console.log(times.join(' '));
  socket.close();
} finally {
  chromium.kill();
}
