// The page in a room with a headless player elsewhere, on a nats-server of the test's own with
// its WebSocket listener: the page joins through its address (#room=CODE&server=ws://...), loads
// the room's client then and only then, and the page's move and the other player's end on one
// board, the page's frame pixel for pixel the other's shot. Run by room_run.sh with GX_GAME,
// GX_DATA, GX_SITE and GX_NET_SCRIPT (scripts/net.sh).
'use strict';

const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const { execFileSync, spawn } = require('child_process');
const lib = require('./lib.cjs');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'gx-web-room-'));
let passed = 0, failed = 0;

function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer();
    s.listen(0, '127.0.0.1', () => { const p = s.address().port; s.close(() => resolve(p)); });
  });
}

function waitForPort(port, ms = 20000) {
  const until = Date.now() + ms;
  return new Promise((resolve, reject) => {
    const attempt = () => {
      const c = net.connect(port, '127.0.0.1', () => { c.destroy(); resolve(); });
      c.on('error', () => (Date.now() > until ? reject(new Error(`port ${port} never opened`))
                                              : setTimeout(attempt, 100)));
    };
    attempt();
  });
}

// The page point over the middle of picture pixel (x, y).
async function pagePoint(page, x, y) {
  const r = await page.evaluate(() => {
    const b = document.getElementById('frame').getBoundingClientRect();
    return { left: b.left, top: b.top, width: b.width, height: b.height };
  });
  return [r.left + (x + 0.5) * r.width / lib.kWidth, r.top + (y + 0.5) * r.height / lib.kHeight];
}

function run(command, args, name) {
  const out = fs.openSync(path.join(work, `${name}.err`), 'w');
  const child = spawn(command, args, { cwd: work, stdio: ['ignore', 'ignore', out] });
  return new Promise((resolve) => child.on('exit', (code) => resolve(code)));
}

async function main() {
  const port = await freePort(), wsPort = await freePort();
  const conf = path.join(work, 'server.conf');
  fs.writeFileSync(conf, execFileSync(process.env.GX_NET_SCRIPT,
    ['config', '--port', String(port), '--ws-port', String(wsPort), '--dir', work]));
  const server = spawn('nats-server', ['-c', conf], { stdio: 'ignore' });
  const browser = await lib.launch();
  const site = await lib.serve(process.env.GX_SITE);
  try {
    await waitForPort(wsPort);
    const code = execFileSync(process.env.GX_GAME, ['--new-room', '--headless'], { encoding: 'utf8' })
      .split('\n')[0];
    const page = await lib.openGame(browser,
      `${site.url}#room=${code}&server=ws://127.0.0.1:${wsPort}`);
    console.log(`ok - the page joined; it loaded ${site.served.files['room.js']} bytes of room.js`);
    // The page's player: e2-e4.
    for (const [x, y, button] of [[221, 150, 'left'], [221, 110, 'right']]) {
      const [px, py] = await pagePoint(page, x, y);
      await page.mouse.move(px, py);
      await page.mouse.down({ button });
      await page.mouse.up({ button });
      await page.mouse.move(px + 3, py + 3);
    }
    const [ax, ay] = await pagePoint(page, 306, 186);
    await page.mouse.move(ax, ay);
    // The other player, elsewhere: e7-e5 three seconds on, then five seconds without input.
    fs.writeFileSync(path.join(work, 'b.script'),
                     'wait 300\ngap 5\nmove 442 50\nclick left\nmove 442 90\nclick right\nwait 500\n');
    const status = await run(process.env.GX_GAME,
      ['--data', process.env.GX_DATA, '--headless', '--server', `nats://127.0.0.1:${port}`,
       '--join', code, '--script', 'b.script', '--shot', 'b.png'], 'b');
    if (status !== 0) throw new Error(`the headless player ended with ${status}: ${fs.readFileSync(path.join(work, 'b.err'), 'utf8')}`);
    const other = lib.readPng(path.join(work, 'b.png'));
    // The page reaches the same frame (it has everything the other had once the other left).
    let c = null;
    const until = Date.now() + 20000;
    while (Date.now() < until) {
      c = lib.compareFrames(await lib.frame(page), other.rgba, 0);
      if (c.count === 0) break;
      await new Promise((r) => setTimeout(r, 200));
    }
    if (c.count !== 0) throw new Error(`${c.count} pixels differ from the other's, the first at ${c.first}`);
    console.log('ok - the page and the headless player end on one frame');
    if (process.env.GX_ROOM_SHOT) await page.screenshot({ path: process.env.GX_ROOM_SHOT });
    if (page.errors.length) throw new Error(`the page reported: ${page.errors.join('; ')}`);
    ++passed;
  } catch (e) {
    ++failed;
    console.log(`not ok - ${String(e.stack || e)}`);
  } finally {
    await browser.close();
    site.close();
    server.kill('SIGTERM');
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main();
