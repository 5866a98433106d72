// The page's figures (scripts/web-figures.sh): what a first visit transfers (the page's load and
// the service worker keeping its files), the time from navigation to the board in place, and the
// browser's CPU while the game idles in a visible tab, beside an empty page, on a desktop's
// viewport and a phone's. Figures only: nothing here passes or fails.
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const lib = require('./lib.cjs');

const site = process.env.GX_SITE;
const loads = Number(process.env.GX_LOADS || 10);
const idleSeconds = Number(process.env.GX_IDLE_SECONDS || 20);
const viewports = {
  desktop: { viewport: { width: 1920, height: 1080 } },
  phone: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true },
};

function median(values) {
  const v = [...values].sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
}

// The browser's CPU, in % of one core, over `seconds` from now.
async function cpu(seconds) {
  const pids = lib.browserPids();
  const before = lib.cpuTicks(pids);
  await new Promise((r) => setTimeout(r, seconds * 1000));
  return (lib.cpuTicks(pids) - before) / 100 / seconds * 100;
}

(async () => {
  const server = await lib.serve(site);
  const browser = await lib.launch();
  try {
    // Transfer: a first visit, until the board is in place and the service worker has the files.
    const first = await lib.openGame(browser, server.url);
    await first.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 60000 });
    await first.waitForTimeout(1000);
    console.log('Transfer of a first visit, the service worker\'s copies included (no compression):');
    let gzipped = 0;
    for (const [name, bytes] of Object.entries(server.served.files)) {
      const z = zlib.gzipSync(fs.readFileSync(path.join(site, name)), { level: 9 }).length;
      gzipped += z;
      console.log(`  ${name.padEnd(22)} ${String(bytes).padStart(8)} bytes (${z} gzipped)`);
    }
    console.log(`  in all                 ${String(server.served.bytes).padStart(8)} bytes ` +
                `(${(server.served.bytes / 1048576).toFixed(2)} MiB; ${gzipped} gzipped)`);
    await first.close();

    const times = [];
    for (let i = 0; i < loads; ++i) {
      const page = await lib.openGame(browser, server.url);
      times.push(await page.evaluate(() => gambolix.test.boardInPlaceMs));
      await page.close();
    }
    console.log(`Navigation to the board in place: median ${median(times).toFixed(0)} ms ` +
                `(${loads} loads, ${Math.min(...times).toFixed(0)} to ${Math.max(...times).toFixed(0)})`);

    // Each viewport's four spells measured GX_ROUNDS times (default 3), interleaved; medians.
    const rounds = Number(process.env.GX_ROUNDS || 3);
    for (const [name, options] of Object.entries(viewports)) {
      const spells = { empty: [], pads: [], idle: [], sound: [] };
      for (let round = 0; round < rounds; ++round) {
        const emptyContext = await browser.newContext(options);
        const empty = await emptyContext.newPage();
        await empty.goto('data:text/html,<title>empty</title>');
        await empty.waitForTimeout(2000);
        spells.empty.push(await cpu(idleSeconds));
        // The same with a listener for gamepads, as the page has: the browser then looks at the
        // gamepads about sixty times a second, whatever the page does.
        await empty.evaluate(() => window.addEventListener('gamepadconnected', () => {}));
        await empty.waitForTimeout(2000);
        spells.pads.push(await cpu(idleSeconds));
        await emptyContext.close();

        const game = await lib.openGame(browser, server.url, options);
        await lib.settle(game);
        await game.waitForTimeout(2000);
        spells.idle.push(await cpu(idleSeconds));
        // With sound started: a refusal's sweep, then the worklet goes to sleep.
        await lib.playScript(game, 'move 282 170\nclick left\nmove 282 130\nclick right');
        await game.waitForTimeout(3000);
        spells.sound.push(await cpu(idleSeconds));
        await game.close();
      }
      const m = (v) => median(v).toFixed(2);
      console.log(`Browser CPU, ${name} viewport, % of one core, median of ${rounds} spells of ` +
                  `${idleSeconds} s: empty page ${m(spells.empty)}, empty page listening for ` +
                  `gamepads ${m(spells.pads)}, game idle ${m(spells.idle)}, game idle after a ` +
                  `refusal's sweep ${m(spells.sound)}`);
    }
  } finally {
    await browser.close();
    server.close();
  }
})();
