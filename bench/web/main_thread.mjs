// The page's main-thread time while the built-in player plays a match in headless Chromium:
// DevTools' TaskDuration (every task the page's thread ran: the player's rounds, the canvas, input
// and audio callbacks) over a span of play, per second of it.
//   node --experimental-websocket bench/web/main_thread.mjs SITE_URL PROFILE_DIR FROM_S SPAN_S
// Loads SITE_URL?autoplay, waits FROM_S seconds after the first frame (the match under way), then
// measures SPAN_S seconds. Prints one line: milliseconds of main-thread time per second of play.
import { setTimeout as sleep } from 'node:timers/promises';
import { openChromium } from './chromium.mjs';

const [url, profile] = process.argv.slice(2, 4);
const [fromS, spanS] = process.argv.slice(4, 6).map(Number);
const browser = await openChromium(profile, ['--mute-audio', '--autoplay-policy=no-user-gesture-required']);
const send = browser.send;
try {
  const metrics = async () => {
    const { metrics: list } = await send('Performance.getMetrics');
    return Object.fromEntries(list.map((m) => [m.name, m.value]));
  };

  await send('Emulation.setDeviceMetricsOverride', { width: 360, height: 640, deviceScaleFactor: 2, mobile: true });
  await send('Performance.enable', { timeDomain: 'timeTicks' });
  await send('Page.navigate', { url: `${url}?autoplay` });
  for (let i = 0; i < 300; i++) {
    await sleep(50);
    const shown = await send('Runtime.evaluate', { expression: 'window.kestrelFirstFrameMs !== undefined', returnByValue: true });
    if (shown.result.value) break;
  }
  await sleep(fromS * 1000);
  const before = await metrics();
  await sleep(spanS * 1000);
  const after = await metrics();
  const seconds = after.Timestamp - before.Timestamp;
  console.log(((after.TaskDuration - before.TaskDuration) * 1000 / seconds).toFixed(1));
} finally {
  browser.close();
}
