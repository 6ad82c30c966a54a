// Headless Chromium driven through the DevTools protocol, for the browser benchmarks.
//   const browser = await openChromium(profileDir, ['--mute-audio']);
//   await browser.send('Page.navigate', { url }); ...; browser.close();
// send(method, params) resolves with the command's result; pid is the browser's process.
import { spawn } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';

export async function openChromium(profile, flags = []) {
  const port = 9000 + Math.floor(Math.random() * 900);
  const chromium = spawn('chromium', ['--headless=new', '--no-sandbox', '--disable-gpu', ...flags,
    `--remote-debugging-port=${port}`, `--user-data-dir=${profile}`, 'about:blank'], { stdio: 'ignore' });
  try {
    let target;
    for (let i = 0; i < 100 && !target; i++) {
      try { target = (await (await fetch(`http://127.0.0.1:${port}/json/list`)).json()).find((t) => t.type === 'page'); }
      catch { await sleep(100); }
    }
    if (!target) throw new Error(`Chromium answered on no port ${port}`);
    const socket = new WebSocket(target.webSocketDebuggerUrl);
    await new Promise((resolve) => { socket.onopen = resolve; });
    let id = 0;
    const pending = new Map();
    socket.onmessage = (e) => {
      const m = JSON.parse(e.data);
      if (pending.has(m.id)) { pending.get(m.id)(m.result); pending.delete(m.id); }
    };
    const send = (method, params = {}) => new Promise((resolve) => {
      pending.set(++id, resolve);
      socket.send(JSON.stringify({ id, method, params }));
    });
    return { send, pid: chromium.pid, close: () => { socket.close(); chromium.kill(); } };
  } catch (error) {
    chromium.kill();
    throw error;
  }
}
