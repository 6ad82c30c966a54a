// The page's main-thread time while the built-in player plays a match in headless Chromium:
// DevTools' TaskDuration (every task the page's thread ran: the player's rounds, the canvas, input
// and audio callbacks) over a span of play, per second of it.
//   node --experimental-websocket bench/web/main_thread.mjs SITE_URL PROFILE_DIR FROM_S SPAN_S
// Loads SITE_URL?autoplay, waits FROM_S seconds after the first frame (the match under way), then
// measures SPAN_S seconds. Prints one line: milliseconds of main-thread time per second of play,
// then the CPU time the renderers' main threads were given per second (from /proc, which a busy
// machine does not inflate as it does the tasks' wall time).
import { readFileSync, readdirSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { openChromium } from './chromium.mjs';

// User and system CPU time, in clock ticks, of the main threads of the renderers descended from
// `root` (the browser started here).
function rendererMainTicks(root) {
  const stat = (path) => readFileSync(path, 'utf8').split(') ')[1].split(' ');
  const parents = new Map();
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try { parents.set(Number(pid), Number(stat(`/proc/${pid}/stat`)[1])); } catch { /* gone meanwhile */ }
  }
  const descends = (pid) => { for (let p = pid; p > 1; p = parents.get(p) ?? 0) if (p === root) return true; return false; };
  let ticks = 0;
  for (const pid of parents.keys()) {
    try {
      if (!descends(pid) || !readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      // A renderer's main thread is the process's first (Chromium leaves it its process name).
      const fields = stat(`/proc/${pid}/task/${pid}/stat`);
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch { /* gone meanwhile */ }
  }
  return ticks;
}
const ticksPerSecond = 100;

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
  const ticksBefore = rendererMainTicks(browser.pid);
  await sleep(spanS * 1000);
  const after = await metrics();
  const ticksAfter = rendererMainTicks(browser.pid);
  const seconds = after.Timestamp - before.Timestamp;
  const taskMs = (after.TaskDuration - before.TaskDuration) * 1000 / seconds;
  const cpuMs = (ticksAfter - ticksBefore) * 1000 / ticksPerSecond / seconds;
  console.log(`${taskMs.toFixed(1)} ${cpuMs.toFixed(1)}`);
} finally {
  browser.close();
}
