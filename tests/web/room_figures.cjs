// The page's row of the rooms' figures (scripts/net-figures.sh runs it across its link): the page
// in Debian's Chromium and a desktop participant, gambolix-room-bench --peer, in one room, the
// time from an input given on one side to the other side's program having it. The bench makes
// the room; once the page has joined, the bench sends a move every GX_INTERVAL_MS for
// GX_SECONDS (desktop to page), then listens for as long while the page is given a pointer move
// at the same pace (page to desktop). Both run on this machine, so their wall clocks compare
// directly: the bench's times are CLOCK_REALTIME's, the page's its high-resolution clock's
// (performance.timeOrigin + now) less that clock's lead over the wall clock, read in the page at
// the start and at the end (stderr has both). In the page, three hooks of this script's own,
// on the page's events and on the room's client (GxRoom), note the times: each pointer move as
// the page's event has it, each message the program sends, each message the program takes; the
// page's files are left as they are. Prints a line for each direction, as the bench's are:
// "page_to_desktop messages N ... median_ms M p99_ms P max_ms X ...". Figures only: nothing
// here passes or fails.
'use strict';

const readline = require('readline');
const { spawn } = require('child_process');
const lib = require('./lib.cjs');

const site = process.env.GX_SITE, bench = process.env.GX_BENCH;
const servers = process.env.GX_SERVERS, webSocket = process.env.GX_WS;
const seconds = Number(process.env.GX_SECONDS || 30), intervalMs = Number(process.env.GX_INTERVAL_MS || 500);
// A message slower than this is said on stderr, with its parts.
const slowMs = 130;
const sleep = (ms) => new Promise((r) => setTimeout(r, Math.max(0, ms)));

function summary(ms) {
  const v = [...ms].sort((a, b) => a - b);
  const at = (q) => v[Math.min(v.length - 1, Math.floor(q * v.length))];
  return v.length ? { count: v.length, median: at(0.5), p99: at(0.99), max: v[v.length - 1] }
                  : { count: 0, median: NaN, p99: NaN, max: NaN };
}
const f2 = (x) => x.toFixed(2);
const hex = ([hi, lo]) => hi.toString(16).padStart(8, '0') + lo.toString(16).padStart(8, '0');

// How far the page's high-resolution clock is ahead of the wall clock (Date.now, which is the
// system's, the bench's): read at the moment Date.now's millisecond turns, so to a fraction of one.
// Run in the page.
function clockOffset() {
  const t0 = Date.now();
  let t = t0;
  while (t === t0) t = Date.now();
  return performance.timeOrigin + performance.now() - t;
}

// The browser's CPU so far, in clock ticks.
const browserTicks = () => lib.cpuTicks(lib.browserPids());

async function main() {
  const pages = await lib.serve(site);
  const peer = spawn(bench, ['--peer', '--servers', servers, '--interval-ms', String(intervalMs),
                             '--seconds', String(seconds), '--server-pids', process.env.GX_SERVER_PIDS || ''],
                     { stdio: ['pipe', 'pipe', 'inherit'] });
  const ended = new Promise((resolve) => peer.on('close', (code) => resolve(code)));
  const lines = [];
  let heard = null;
  readline.createInterface({ input: peer.stdout }).on('line', (l) => {
    lines.push(l);
    if (heard) heard();
  });
  // The bench's first line that starts with `word`, as its words.
  const line = async (word) => {
    for (;;) {
      const l = lines.find((x) => x.startsWith(`${word} `));
      if (l) return l.split(' ').slice(1);
      const more = new Promise((r) => { heard = r; });
      if (await Promise.race([more.then(() => false), ended.then(() => true)]))
        throw new Error(`the bench ended before "${word}": ${lines.join(' | ')}`);
    }
  };
  let browser = null;
  try {
    const [code] = await line('room');
    browser = await lib.launch();
    const page = await lib.openGame(browser, `${pages.url}#room=${code}&server=${webSocket}`);
    await page.waitForFunction(() => document.getElementById('status').textContent === 'In the room.',
                               null, { timeout: 120000 });
    const self = hex(await page.evaluate(() => {
      const at = () => performance.timeOrigin + performance.now();
      const seen = { inputs: [], sends: [], taken: [] };
      window.gxFigures = seen;
      addEventListener('pointermove', (e) => seen.inputs.push(performance.timeOrigin + e.timeStamp),
                       { capture: true });
      const room = globalThis.GxRoom;
      const { send, next } = room;
      room.send = (plain) => {
        seen.sends.push([at(), new TextDecoder().decode(plain)]);
        return send(plain);
      };
      room.next = () => {
        const m = next();
        if (m) seen.taken.push([hex([m.senderHi || 0, m.senderLo || 0]), m.counter, at(), m.timeMs]);
        return m;
      };
      function hex([hi, lo]) {
        return hi.toString(16).padStart(8, '0') + lo.toString(16).padStart(8, '0');
      }
      return room.self;
    }));
    const offsetStart = await page.evaluate(clockOffset);
    const [desktop] = await line('ready');
    peer.stdin.write('go\n');
    const [a0, , b0, b1] = (await line('spells')).map((ns) => Number(BigInt(ns) / 1000n) / 1000);
    await sleep(a0 - Date.now());
    const ticks0 = browserTicks();
    // The page's spell: a pointer move every interval, each to a pixel of its own.
    await sleep(b0 - Date.now());
    const rect = await page.evaluate(() => {
      const b = document.getElementById('frame').getBoundingClientRect();
      return [b.left, b.top, b.width / 320, b.height / 200];
    });
    let given = 0;
    for (let k = 0; b0 + k * intervalMs < b1; ++k) {
      await sleep(b0 + k * intervalMs - Date.now());
      await page.mouse.move(rect[0] + (40 + 3 * k + 0.5) * rect[2], rect[1] + 60.5 * rect[3]);
      ++given;
    }
    await sleep(b1 - Date.now());
    const browserCpu = (browserTicks() - ticks0) / 100 / ((b1 - a0) / 1000) * 100;
    const status = await ended;
    if (status !== 0) throw new Error(`the bench ended with ${status}: ${lines.join(' | ')}`);
    const seen = await page.evaluate(() => window.gxFigures);
    const offsetEnd = await page.evaluate(clockOffset);
    console.error(`room_figures: the page's clock ahead of the wall clock by ${f2(offsetStart)} ms ` +
                  `at the start, ${f2(offsetEnd)} ms at the end`);
    // The page's times on the wall clock.
    const offset = (offsetStart + offsetEnd) / 2;
    const wall = (t) => t - offset;

    const words = (w) => lines.filter((l) => l.startsWith(`${w} `)).map((l) => l.split(' ').slice(1));
    const last = Object.fromEntries(
      (await line('peer')).reduce((pairs, v, i, all) => (i % 2 ? pairs : [...pairs, [v, all[i + 1]]]), []));
    const ms = (ns) => Number(BigInt(ns) / 1000n) / 1000;

    // Desktop to page: the bench's send to the page's program taking the message.
    // And the part of it until the server stored the message (its clock, to the millisecond).
    const taken = new Map(seen.taken.filter(([s]) => s === desktop).map(([, c, t, st]) => [c, [t, st]]));
    const down = [], downStored = [];
    let unansweredDown = 0;
    for (const [counter, sentAt] of words('sent')) {
      const got = taken.get(Number(counter));
      if (got === undefined) {
        ++unansweredDown;
        continue;
      }
      const [t, stored] = [wall(got[0]), got[1]];
      down.push(t - ms(sentAt));
      downStored.push(stored - ms(sentAt));
      if (t - ms(sentAt) > slowMs)
        console.error(`room_figures: the desktop's message ${counter} took ${f2(t - ms(sentAt))} ms to ` +
                      `the page, ${f2(stored - ms(sentAt))} ms of it until stored`);
    }
    // Page to desktop: the page's pointer event to the bench's message opened; and from the
    // page's send, the program's own part left out. The page's n-th message has the counter n.
    const opened = new Map(words('opened').filter(([s]) => s === self)
      .map(([, c, openedAt, x, y]) => [Number(c), { t: ms(openedAt), at: `${x} ${y}` }]));
    const up = [], upFromSend = [];
    let moves = 0, unansweredUp = 0;
    seen.sends.forEach(([t, text], i) => {
      const move = /^move (\d+) (\d+)$/m.exec(text);
      if (!move) return;
      ++moves;
      const o = opened.get(i + 1);
      if (!o) return void ++unansweredUp;
      if (o.at !== `${move[1]} ${move[2]}`)
        throw new Error(`the page's message ${i + 1} moved to ${move[1]} ${move[2]}, the bench opened ${o.at}`);
      const input = seen.inputs.filter((x) => x <= t).pop();
      up.push(o.t - wall(input));
      upFromSend.push(o.t - wall(t));
    });
    if (moves !== given)
      console.error(`room_figures: ${given} pointer moves given to the page, ${moves} sent as messages`);

    const common = `rtt_ms ${last.rtt_ms} bench_cpu ${last.bench_cpu} servers_cpu ${last.servers_cpu} ` +
      `browser_cpu ${browserCpu.toFixed(1)}`;
    const row = (name, all, sent, unanswered, extra = '') => {
      const s = summary(all);
      console.log(`${name} messages ${s.count} sent ${sent} unanswered ${unanswered} median_ms ${f2(s.median)} ` +
                  `p99_ms ${f2(s.p99)} max_ms ${f2(s.max)} ${extra}${common}`);
    };
    const fromSend = summary(upFromSend);
    row('page_to_desktop', up, moves, unansweredUp,
        `send_median_ms ${f2(fromSend.median)} send_p99_ms ${f2(fromSend.p99)} send_max_ms ${f2(fromSend.max)} `);
    const stored = summary(downStored);
    row('desktop_to_page', down, words('sent').length, unansweredDown,
        `stored_median_ms ${f2(stored.median)} stored_p99_ms ${f2(stored.p99)} `);
    await page.close();
  } finally {
    peer.kill();
    if (browser) await browser.close();
    pages.close();
  }
}

main().catch((e) => {
  console.error(`room_figures: ${e.stack || e}`);
  process.exit(1);
});
