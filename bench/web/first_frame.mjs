// The time from navigation to the player's first frame in headless Chromium, over several loads,
// each with a cold cache: the browser's cache (compiled code with it) and the site's storage
// (service worker, caches, IndexedDB) are cleared before it.
//   node --experimental-websocket bench/web/first_frame.mjs SITE_URL LOADS PROFILE_DIR
// Prints one line: the times in milliseconds, in load order.
import { setTimeout as sleep } from 'node:timers/promises';
import { openChromium } from './chromium.mjs';

const [url, loads, profile] = [process.argv[2], Number(process.argv[3] || 5), process.argv[4]];
const browser = await openChromium(profile, ['--mute-audio']);
const send = browser.send;
try {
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
} finally {
  browser.close();
}
