// The page as its players meet it, in a real Chromium, checked against the headless runner of the
// same build: a phone played with taps and long presses, the picture fitted to phones, tablets and
// desktops, the game coming back after a reload, a closed tab or a crash, journals passed between
// the page and the desktop program, undo and redo, offline play and a new build's files, a
// gamepad, the keyboard pointer, the help, the page idle, and what axe-core finds. Run by run.sh
// after browser_test.cjs, with GX_GAME, GX_DATA and GX_SITE.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const lib = require('./lib.cjs');

const { check, done } = lib.checks();
const assert = lib.assert;
const site = process.env.GX_SITE;
const data = process.env.GX_DATA;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'gx-page-'));
const kTitleRows = 16;  // the title line, whose refusal message is timed against the clock

// The headless runner's last frame after `script` (as a journal or a script), with its status.
function headless(script, extra = []) {
  const dir = fs.mkdtempSync(path.join(work, 'run-'));
  const r = lib.runHeadless(dir, script, data, ['--shot', 'end.png', ...extra]);
  assert(r.status === 0, `the headless run ended with ${r.status}: ${r.stderr}`);
  return lib.readPng(path.join(dir, 'end.png')).rgba;
}

function sameBoard(page, want, what, fromRow = kTitleRows) {
  const c = lib.compareFrames(page, want, fromRow);
  assert(c.count === 0, `${what}: ${c.count} pixels differ, the first at ${c.first}`);
}

// A square's middle as a script's move gives it (driver units: x twice the pixel), and as a
// picture pixel: column 0..7 from a, row 0..7 from the 8th rank.
const square = (name) => {
  const c = name.charCodeAt(0) - 97, r = 8 - Number(name[1]);
  return { x: 141 + 20 * c, y: 30 + 20 * r };
};
const moveTo = (name) => `move ${2 * square(name).x} ${square(name).y}\n`;
// A move as the mouse makes it: picked up with the left button, dropped with the right.
const mouseMove = (from, to) => `${moveTo(from)}click left\n${moveTo(to)}click right\n`;
// The same held down, as a long press gives it.
const heldMove = (from, to) => `${moveTo(from)}click left\n${moveTo(to)}down right\nup\n`;

const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true,
                isMobile: true };
const phoneSideways = { ...phone, viewport: { width: 844, height: 390 } };

async function settled(page) {
  await lib.settle(page);
  return lib.frame(page);
}

// The journals in the module's files, folders and files, which a session leaves once it has
// read its own in.
function journalFiles(page) {
  return page.evaluate(() => {
    const found = [];
    const walk = (dir) => {
      for (const name of FS.readdir(dir)) {
        if (name === '.' || name === '..') continue;
        const p = `${dir}/${name}`;
        found.push(p);
        if (FS.isDir(FS.stat(p).mode)) walk(p);
      }
    };
    if (FS.analyzePath('/journals').exists) walk('/journals');
    return found;
  });
}

// Puts `text` into the page's storage as a session of an earlier visit left it: its chunks of
// `chunkChars` and its entry.
function storeJournal(page, id, text, chunkChars = 8192) {
  return page.evaluate(([id, text, size]) => {
    let chunks = 0;
    for (let at = 0; at < text.length; at += size)
      localStorage.setItem(`gambolix.journal.${id}.${chunks++}`, text.slice(at, at + size));
    localStorage.setItem(`gambolix.journals.${id}`, JSON.stringify({ bundled: true, written: Date.now(), chunks }));
  }, [id, text, chunkChars]);
}

// The journals the page's storage keeps, as { id: text }, null for one that lacks a chunk; the
// last written first.
function keptJournals(page) {
  return page.evaluate(() => {
    const entries = Object.keys(localStorage).filter((k) => k.startsWith('gambolix.journals.'))
      .map((k) => ({ id: k.slice(18), ...JSON.parse(localStorage.getItem(k)) }))
      .sort((a, b) => b.written - a.written);
    return Object.fromEntries(entries.map((e) => {
      const parts = Array.from({ length: e.chunks }, (_, k) => localStorage.getItem(`gambolix.journal.${e.id}.${k}`));
      return [e.id, parts.includes(null) ? null : parts.join('')];
    }));
  });
}

// What "Save journal" downloads.
async function savedJournal(page) {
  const file = path.join(fs.mkdtempSync(path.join(work, 'save-')), 'saved.script');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
  await download.saveAs(file);
  return fs.readFileSync(file, 'utf8');
}

// The window's journal of a real game (two moves, an undo and a redo, a refusal, a third move),
// less the Esc that ended it; and the same game lengthened by `poll(i)` until it holds `bytes`.
const desktopJournal = fs.readFileSync(path.join(__dirname, 'desktop-journal.script'), 'utf8');
const realGame = desktopJournal.slice(0, desktopJournal.indexOf('key Esc\n'));
function lengthened(bytes, poll) {
  const parts = [realGame];
  for (let i = 0, size = realGame.length; size < bytes; ++i) {
    parts.push(poll(i));
    size += parts[parts.length - 1].length;
  }
  return parts.join('');
}
// A mouse moving at every poll, the clock's second changing every 50 polls.
function movingMouse(i) {
  const s = 8 * 3600 + 40 * 60 + Math.floor(i / 50);
  const clock = [Math.floor(s / 3600), Math.floor(s / 60) % 60, s % 60].map((n) => String(n).padStart(2, '0'));
  return `${i % 50 ? '' : `clock ${clock.join(':')}.00\n`}move ${200 + 2 * (i % 50)} ${60 + (i % 7)}\nwait 1\n`;
}

// Every frame the page shows from now on, its title rows as a string, kept in the page.
function watchTitles(page) {
  return page.evaluate(() => {
    window.titles = [];
    const shown = Gx.present;
    Gx.present = (rgba) => {
      window.titles.push(Array.from(rgba.subarray(0, 320 * 4 * 16)).join());
      shown(rgba);
    };
  });
}

(async () => {
  const server = await lib.serve(site);
  const browser = await lib.launch();
  try {
    const start = headless('');

    await check('a phone plays with a tap and a long press: a move, a refusal and a castling answered on screen', async () => {
      const page = await lib.openGame(browser, server.url, phone);
      try {
        await lib.settle(page);
        const startTitle = Array.from((await lib.frame(page)).subarray(0, 320 * 4 * kTitleRows)).join();
        const tapThenHold = async (from, to) => {
          await lib.touch(page, square(from).x, square(from).y);
          await lib.settle(page);
          await lib.touch(page, square(to).x, square(to).y, 700);
          await lib.settle(page);
        };
        await tapThenHold('e2', 'e4');
        sameBoard(await lib.frame(page), headless(heldMove('e2', 'e4')), 'e2-e4');
        // The rook is blocked by its pawn: refused, with the message in the title.
        await watchTitles(page);
        await tapThenHold('a1', 'a3');
        assert(await page.evaluate((t) => window.titles.some((s) => s !== t), startTitle),
               'the refusal showed nothing in the title');
        await tapThenHold('g1', 'f3');
        await tapThenHold('f1', 'e2');
        // The king to g1 asks "Castle (Y/N)"; the page's own Yes answers it.
        await tapThenHold('e1', 'g1');
        const yes = await page.locator('[data-pad="3"]').boundingBox();
        await lib.touchPage(page, yes.x + yes.width / 2, yes.y + yes.height / 2);
        const board = await settled(page);
        const script = heldMove('e2', 'e4') + heldMove('a1', 'a3') + heldMove('g1', 'f3') +
          heldMove('f1', 'e2') + heldMove('e1', 'g1') + 'key y\n';
        sameBoard(board, headless(script), 'after the castling');
        assert(lib.compareFrames(board, headless(script.replace('key y\n', '')), kTitleRows).count > 0,
               'the answer changed nothing');
        // Nothing scrolled, zoomed or opened a menu under the finger.
        const view = await page.evaluate(() => ({
          x: scrollX, y: scrollY, scale: visualViewport.scale,
          touchAction: getComputedStyle(document.getElementById('screen')).touchAction,
        }));
        assert(view.x === 0 && view.y === 0 && view.scale === 1 && view.touchAction === 'none',
               `the page moved under the finger: ${JSON.stringify(view)}`);
        assert(page.errors.length === 0, page.errors.join('\n'));
      } finally {
        await page.close();
      }
    });

    await check('the picture fills any screen with its 4:3 shape, on whole device pixels, the controls beside or below it and within their column', async () => {
      const screens = [
        { what: 'a phone upright', options: phone, width: [390, 1170] },
        { what: 'a phone on its side', options: phoneSideways, width: [520, 1560] },
        { what: 'a tablet upright', options: { ...phone, viewport: { width: 768, height: 1024 }, deviceScaleFactor: 2 } },
        { what: 'a tablet on its side', options: { ...phone, viewport: { width: 1024, height: 768 }, deviceScaleFactor: 2 } },
        { what: 'a desktop', options: { viewport: { width: 1920, height: 1080 } }, width: [1280, 1280] },
        // The narrowest column beside the picture.
        { what: 'a laptop', options: { viewport: { width: 1280, height: 800 } } },
        { what: 'a 4K screen at 200%', options: { viewport: { width: 1920, height: 1080 }, deviceScaleFactor: 2 } },
        { what: 'a 4K screen at 100%', options: { viewport: { width: 3840, height: 2160 } } },
        { what: 'a small window', options: { viewport: { width: 500, height: 400 } } },
      ];
      const faults = [];
      for (const s of screens) {
        const page = await lib.openGame(browser, server.url, s.options);
        const got = await page.evaluate(() => {
          const box = (id) => { const r = document.getElementById(id).getBoundingClientRect();
            return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height }; };
          const controls = document.getElementById('controls');
          return { fit: gambolix.fit(), picture: box('frame'), stage: box('stage'), head: box('head'),
                   controls: box('controls'), dpr: devicePixelRatio, w: innerWidth, h: innerHeight,
                   controlsOver: controls.scrollWidth - controls.clientWidth };
        });
        await page.close();
        const p = got.picture, f = got.fit;
        const say = (m) => faults.push(`${s.what}: ${m}`);
        console.log(`# ${s.what} (${got.w}x${got.h} at ${got.dpr}): the picture ${p.width.toFixed(1)}x` +
                    `${p.height.toFixed(1)} CSS pixels, ${f.deviceWidth}x${f.deviceHeight} device pixels` +
                    `${f.whole ? `, ${f.deviceWidth / 320} times` : ', the largest fit'}`);
        if (p.left < 0 || p.top < 0 || p.right > got.w + 0.01 || p.bottom > got.h + 0.01) say('the picture is off the screen');
        for (const other of ['head', 'controls']) {
          const o = got[other];
          if (o.left < p.right - 0.5 && p.left < o.right - 0.5 && o.top < p.bottom - 0.5 && p.top < o.bottom - 0.5)
            say(`the ${other} cover the picture`);
        }
        // The controls wrap within their column, none cut off at its edge.
        if (got.controlsOver > 0) say(`the controls are ${got.controlsOver} px wider than their column`);
        if (Math.abs(f.deviceWidth * 3 - f.deviceHeight * 4) > 4) say(`not 4:3: ${f.deviceWidth}x${f.deviceHeight}`);
        // Layout places boxes in 64ths of a CSS pixel; the picture's edges fall within one of a
        // device pixel's edge.
        for (const edge of [p.left, p.top])
          if (Math.abs(edge * got.dpr - Math.round(edge * got.dpr)) > got.dpr / 64) say(`an edge between device pixels (${edge})`);
        // As large as the stage allows, or a whole multiple that loses little of that.
        const largest = Math.min(got.stage.width * got.dpr / 320, got.stage.height * got.dpr / 240);
        const scale = f.deviceWidth / 320;
        if (f.whole ? scale !== Math.floor(largest) || scale < 0.85 * largest : scale < largest - 1 / 320 - 0.01)
          say(`${scale} times where ${largest.toFixed(2)} fit`);
        if (s.width && (Math.round(p.width) !== s.width[0] || f.deviceWidth !== s.width[1]))
          say(`${p.width} CSS and ${f.deviceWidth} device pixels wide, not ${s.width.join(' and ')}`);
      }
      assert(faults.length === 0, faults.join('\n'));
    });

    const twoMoves = mouseMove('e2', 'e4') + mouseMove('g1', 'f3');

    await check('a reload, a closed tab and a crashed page come back to the board they left; a moving mouse writes the storage a few times a second', async () => {
      const ways = [
        { how: 'a reload', leave: async (page) => { await page.reload(); } },
        {
          how: 'a closed tab',
          leave: async (page, context) => {
            const next = await context.newPage();
            await page.close();
            return next;
          },
        },
        {
          how: 'a crashed page',
          leave: async (page, context) => {
            const crashed = page.waitForEvent('crash', { timeout: 20000 });
            const cdp = await context.newCDPSession(page);
            // A crash loses what the page had not written yet, at most the last 250 ms.
            await page.waitForTimeout(300);
            // The renderer dies before it can answer.
            cdp.send('Page.crash').catch(() => {});
            await crashed;
            return context.newPage();
          },
        },
      ];
      const page = await lib.openGame(browser, server.url);
      const context = page.context();
      let current = page;
      try {
        await lib.settle(current);
        let script = '';
        for (const [i, w] of ways.entries()) {
          const move = [mouseMove('e2', 'e4'), mouseMove('g1', 'f3'), mouseMove('b8', 'c6')][i];
          await lib.playScript(current, move);
          script += move;
          const before = await settled(current);
          const next = await w.leave(current, context);
          if (next) {
            current = next;
            await current.goto(server.url);
          }
          await lib.boardInPlace(current);
          const after = await settled(current);
          const c = lib.compareFrames(after, before);
          assert(c.count === 0, `${w.how}: ${c.count} pixels differ from the board left, the first at ${c.first}`);
          sameBoard(after, headless(script), `${w.how}: the headless board`);
        }
        // A move begins this page's journal; then a second of the mouse moving adds a line at
        // nearly every poll, which the storage takes in a few writes.
        await lib.playScript(current, mouseMove('g8', 'f6'));
        await lib.settle(current);
        const lines = async () => (await current.evaluate(() => gambolix.journal())).split('\n').length;
        const linesBefore = await lines();
        await current.evaluate(() => {
          window.journalWrites = 0;
          const setItem = Storage.prototype.setItem;
          Storage.prototype.setItem = function (key, value) {
            // The chunk's writes (each with the list's beside it).
            if (key.startsWith('gambolix.journal.')) ++window.journalWrites;
            return setItem.call(this, key, value);
          };
        });
        const [x0, y0] = await lib.pagePoint(current, 20, 100);
        const [x1] = await lib.pagePoint(current, 300, 100);
        // The reports come as a mouse's do, 60 a second, each a few pixels on.
        await current.evaluate(([x0, x1, y]) => new Promise((done) => {
          let i = 0;
          const timer = setInterval(() => {
            window.dispatchEvent(new PointerEvent('pointermove', {
              pointerType: 'mouse', clientX: x0 + (x1 - x0) * i / 60, clientY: y + (i % 2),
            }));
            if (++i === 60) {
              clearInterval(timer);
              done();
            }
          }, 16);
        }), [x0, x1, y0]);
        await lib.settle(current);
        const moved = await lines() - linesBefore;
        const writes = await current.evaluate(() => window.journalWrites);
        assert(moved >= 20 && writes >= 1 && writes <= 10, `${moved} lines in ${writes} writes to the storage`);
      } finally {
        await current.close().catch(() => {});
        await context.close().catch(() => {});
      }
    });

    await check('a journal saved from the page replays headless to its board; a desktop journal opens in the page to its board', async () => {
      const page = await lib.openGame(browser, server.url);
      try {
        await lib.settle(page);
        await lib.playScript(page, twoMoves + mouseMove('a1', 'a3'));
        await page.keyboard.press('Control+z');
        await lib.settle(page);
        await page.keyboard.press('Control+y');
        await lib.playScript(page, mouseMove('b1', 'c3'));
        // Saved while the frame stands still: the clock's second or a title message running out
        // between the frame and the save would part the two.
        const saved = path.join(work, 'saved.script');
        let board;
        for (let tries = 0; ; ++tries) {
          board = await settled(page);
          const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
          await download.saveAs(saved);
          if (lib.compareFrames(await lib.frame(page), board).count === 0 || tries === 9) break;
          await new Promise((r) => setTimeout(r, 500));
        }
        const text = fs.readFileSync(saved, 'utf8');
        assert(/^undo \d+$/m.test(text) && /^redo$/m.test(text), 'the journal has no undo and redo');
        // The whole frame, the title's clock-timed line too: the journal holds the clock.
        sameBoard(board, headless(fs.readFileSync(saved, 'utf8')), 'the saved journal, headless', 0);

        // A journal the window wrote: two moves, an undo and a redo, a refusal, a third move, Esc.
        const desktop = path.join(__dirname, 'desktop-journal.script');
        const runs = await page.evaluate(() => gambolix.test.runs);
        await page.setInputFiles('#journal-file', desktop);
        await page.waitForFunction((r) => gambolix.test.runs === r + 1, runs);
        const opened = await settled(page);
        sameBoard(opened, headless(fs.readFileSync(desktop, 'utf8')), 'the desktop journal in the page', 0);
        assert((await page.textContent('#status')).includes('desktop-journal.script'), 'the page does not say what it opened');
        const left = await journalFiles(page);
        assert(left.length === 0, `the module's files keep ${left.join(', ')}`);

        // A file that is no journal is refused with the reason, and the game goes on.
        const notOne = path.join(work, 'notes.script');
        fs.writeFileSync(notOne, 'move 10 10\nclick left\n');
        await page.setInputFiles('#journal-file', notOne);
        await page.waitForFunction(() => /notes\.script/.test(document.getElementById('status').textContent));
        const line = await page.textContent('#status');
        assert(/^notes\.script: not a gambolix journal or recording .*; the game in play goes on\.$/.test(line),
               `the page says "${line}"`);
        assert(await page.evaluate((r) => gambolix.test.runs === r + 1, runs), 'the game in play was left');
        sameBoard(await settled(page), opened, 'after the refusal');
        assert(page.errors.length === 0, page.errors.join('\n'));
      } finally {
        await page.close();
      }
    });

    await check('a journal of 2 MB kept and one of 4 MiB opened play to their headless boards, the renderer within 50 MB of a short game\'s', async () => {
      const moving = lengthened(2e6, movingMouse);
      const still = `${lengthened(4 * 2 ** 20, () => 'wait 1\n')}move 300 60\nwait 1\n`;
      const opened = path.join(work, 'still.script');
      fs.writeFileSync(opened, still);
      const peaks = [];
      for (const [what, kept, open] of [['a short game', realGame, null], ['the long journals', moving, opened]]) {
        // The journal is kept by a visit of a browser of its own, which then ends, so that the
        // renderer of the next measures only the page taking it up.
        const profile = fs.mkdtempSync(path.join(work, 'profile-'));
        let context = await lib.launchProfile(profile);
        await storeJournal(await lib.openIn(context, server.url, { page: context.pages()[0] }), 'kept', kept);
        await context.close();
        const others = new Set(lib.renderers());
        context = await lib.launchProfile(profile);
        try {
          const page = await lib.openIn(context, server.url, { page: context.pages()[0] });
          const own = lib.renderers().filter((pid) => !others.has(pid));
          sameBoard(await settled(page), headless(kept), `${what}: the kept journal`, 0);
          if (open) {
            const runs = await page.evaluate(() => gambolix.test.runs);
            await page.setInputFiles('#journal-file', open);
            await page.waitForFunction((r) => gambolix.test.runs === r + 1, runs, { timeout: 60000 });
            sameBoard(await settled(page), headless(still), `${what}: the opened journal`, 0);
          }
          assert(page.errors.length === 0, page.errors.join('\n'));
          peaks.push(Math.max(...own.map(lib.peakMb)));
        } finally {
          await context.close();
        }
      }
      console.log(`# the renderer peaked at ${peaks[1].toFixed(0)} MB with a journal of ` +
                  `${(moving.length / 1e6).toFixed(1)} MB kept and ${(still.length / 2 ** 20).toFixed(1)} MiB ` +
                  `opened, at ${peaks[0].toFixed(0)} MB with a short game`);
      assert(peaks[1] - peaks[0] < 50, `the long journals cost ${(peaks[1] - peaks[0]).toFixed(0)} MB more`);
    });

    await check('two tabs: one\'s game outlives the other\'s reloads, and the next visit of each takes up the game written last', async () => {
      const context = await browser.newContext({ viewport: { width: 1100, height: 820 } });
      try {
        const b = await lib.openIn(context, server.url);
        await lib.settle(b);
        await lib.playScript(b, mouseMove('e2', 'e4'));
        // The mouse moves until the journal of B's session is in its second chunk.
        const [x0, y] = await lib.pagePoint(b, 20, 100);
        const [x1] = await lib.pagePoint(b, 300, 100);
        const chunked = () => b.evaluate(() => Object.keys(localStorage).some((k) => /^gambolix\.journal\.[^.]+\.1$/.test(k)));
        for (let i = 0; !(await chunked()); ++i) {
          assert(i < 200, 'the journal never reached a second chunk');
          for (let k = 0; k < 20; ++k) await b.mouse.move(x0 + (x1 - x0) * ((20 * i + k) % 50) / 50, y + (k % 2));
          await lib.settle(b);
          await b.waitForTimeout(300);
        }
        const [bId] = Object.keys(await keptJournals(b));
        // Tab A takes B's game up, then six times plays a move and is reloaded: its sessions
        // are more than the five kept, and the oldest of them goes, but not B's.
        const a = await lib.openIn(context, server.url);
        sameBoard(await settled(a), await settled(b), 'A takes up B\'s game');
        for (const [from, to] of [['e7', 'e5'], ['g1', 'f3'], ['b8', 'c6'], ['f1', 'c4'], ['g8', 'f6'], ['d2', 'd3']]) {
          await lib.playScript(a, mouseMove(from, to));
          await a.reload();
          await lib.boardInPlace(a);
        }
        let kept = await keptJournals(a);
        assert(Object.keys(kept).length === 6 && kept[bId],
               `the storage keeps ${Object.keys(kept).length} journals, ` +
               `B's ${!(bId in kept) ? 'not' : kept[bId] ? 'whole' : 'without a chunk'}`);
        const [aId] = Object.keys(kept);
        sameBoard(await settled(a), headless(kept[aId]), 'A\'s kept journal');
        // B's next write keeps its journal whole, and it is the one written last.
        await lib.playScript(b, mouseMove('d7', 'd5'));
        await b.waitForTimeout(500);
        kept = await keptJournals(b);
        assert(Object.keys(kept)[0] === bId && kept[aId], `the storage keeps ${JSON.stringify(Object.keys(kept))}`);
        const bBoard = await settled(b);
        sameBoard(bBoard, headless(kept[bId]), 'B\'s kept journal');
        // The next visit of each takes up the game written last: A's B's, then B's A's.
        await a.reload();
        await lib.boardInPlace(a);
        sameBoard(await settled(a), bBoard, 'A reloaded');
        await lib.playScript(a, mouseMove('g1', 'f3'));
        const aBoard = await settled(a);
        await b.reload();
        await lib.boardInPlace(b);
        sameBoard(await settled(b), aBoard, 'B reloaded');
        assert(a.errors.length === 0 && b.errors.length === 0, [...a.errors, ...b.errors].join('\n'));
      } finally {
        await context.close();
      }
    });

    await check('a kept game that cannot be taken up is said once and kept for "Save journal", a new board starting', async () => {
      const cases = [
        { what: 'a damaged journal', text: 'gap 0\nwait 2\nfly away\n',
          says: /^not a gambolix journal or recording \(.*line 3.*\)$/ },
        { what: 'a chunk missing', text: realGame, chunkChars: 500, missing: 1,
          says: /^part of it is missing from the browser's storage$/ },
        { what: 'two loads that stopped as they took it up', text: realGame, tries: 2,
          says: /^the page stopped while it took it up$/ },
        // One such load may have been a tab closed as it replayed: taken up again.
        { what: 'one load that stopped as it took it up', text: realGame, tries: 1 },
      ];
      const faults = [];
      for (const c of cases) {
        const page = await lib.openGame(browser, server.url);
        try {
          await storeJournal(page, 'kept', c.text, c.chunkChars);
          await page.evaluate((c) => {
            if (c.missing) localStorage.removeItem(`gambolix.journal.kept.${c.missing}`);
            if (c.tries) localStorage.setItem('gambolix.taking-up', JSON.stringify({ id: 'kept', by: 'gone', at: 0, tries: c.tries }));
          }, c);
          const kept = c.missing ? c.text.slice(0, 500) + c.text.slice(1000) : c.text;
          for (const visit of ['first', 'next']) {
            await page.reload();
            await lib.boardInPlace(page);
            const board = await settled(page);
            const line = await page.textContent('#status');
            const says = /^The kept game could not be taken up \((.*)\); a new game starts\. "Save journal" keeps it as a file\.$/.exec(line);
            const fault = (m) => faults.push(`${c.what}, the ${visit} visit: ${m}`);
            if (!c.says) {
              if (line !== '') fault(`the page says "${line}"`);
              if (lib.compareFrames(board, headless(c.text)).count > 0) fault('not the kept board');
              break;
            }
            if (visit === 'first' ? !says || !c.says.test(says[1]) : line !== '') fault(`the page says "${line}"`);
            if (lib.compareFrames(board, start, kTitleRows).count > 0) fault('not a new board');
            if (await savedJournal(page) !== kept) fault('"Save journal" saves another journal');
          }
        } finally {
          await page.close();
        }
      }
      assert(faults.length === 0, faults.join('\n'));
    });

    await check('undo and redo by keys and by buttons, a new game and Esc taken back', async () => {
      const page = await lib.openGame(browser, server.url);
      try {
        await lib.settle(page);
        // Undo takes back from the input that changed the board: the knight picked up for the move
        // is still held, as before the drop.
        const one = headless(`${mouseMove('e2', 'e4')}${moveTo('g1')}click left\n${moveTo('f3')}`);
        const two = headless(twoMoves);
        const buttons = () => page.evaluate(() => gambolix.edits());
        assert(JSON.stringify(await buttons()) === '[false,false]', 'undo or redo offered at the start');
        await lib.playScript(page, twoMoves);
        const steps = [
          { what: 'Ctrl+Z', act: () => page.keyboard.press('Control+z'), board: one, edits: [true, true] },
          { what: 'Ctrl+Y', act: () => page.keyboard.press('Control+y'), board: two, edits: [true, false] },
          { what: 'the Undo button', act: () => page.click('#undo'), board: one, edits: [true, true] },
          { what: 'Ctrl+Shift+Z', act: () => page.keyboard.press('Control+Shift+z'), board: two },
          { what: 'Ctrl+Z twice', act: async () => { await page.keyboard.press('Control+z'); await lib.settle(page); await page.keyboard.press('Control+z'); },
            board: headless(`${moveTo('e2')}click left\n${moveTo('e4')}`), edits: [false, true] },
          { what: 'the Redo button twice', act: async () => { await page.click('#redo'); await lib.settle(page); await page.click('#redo'); },
            board: two, edits: [true, false] },
          { what: 'n, a new game', act: () => lib.playScript(page, 'move 300 100\nkey n'),
            board: headless(`${twoMoves}move 300 100\nkey n\n`) },
          { what: 'Ctrl+Z after the new game', act: () => page.keyboard.press('Control+z'), board: two },
        ];
        for (const s of steps) {
          await s.act();
          const board = await settled(page);
          sameBoard(board, s.board, s.what);
          if (s.edits) assert(JSON.stringify(await buttons()) === JSON.stringify(s.edits),
                              `${s.what}: undo and redo are ${JSON.stringify(await buttons())}`);
        }
        // Esc ends the game as the game does; undo takes it up again where it was.
        await page.mouse.move(5, 5);
        await lib.settle(page);
        await page.keyboard.press('Escape');
        await page.waitForFunction(() => gambolix.test.state === 'ended');
        await page.keyboard.press('Control+z');
        await page.waitForFunction(() => gambolix.test.state === 'running');
        await lib.boardInPlace(page);
        sameBoard(await settled(page), two, 'Ctrl+Z after Esc');
        await page.keyboard.press('Escape');
        await page.waitForFunction(() => gambolix.test.state === 'ended');
        await page.click('#take-back');
        await page.waitForFunction(() => gambolix.test.state === 'running');
        sameBoard(await settled(page), two, 'the ended box\'s undo');
        const left = await journalFiles(page);
        assert(left.length === 0, `the module's files keep ${left.join(', ')}`);
        assert(page.errors.length === 0, page.errors.join('\n'));
      } finally {
        await page.close();
      }
    });

    await check('offline after a first visit the page loads and plays; a new build replaces the old files at the next visit', async () => {
      // A copy of the page of its own, to be rebuilt under the browser.
      const copy = fs.mkdtempSync(path.join(work, 'site-'));
      for (const name of fs.readdirSync(site)) fs.copyFileSync(path.join(site, name), path.join(copy, name));
      const own = await lib.serve(copy);
      const page = await lib.openGame(browser, own.url);
      const context = page.context();
      try {
        await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
        await context.setOffline(true);
        await page.reload();
        await lib.boardInPlace(page);
        await lib.settle(page);
        await lib.playScript(page, mouseMove('e2', 'e4'));
        sameBoard(await settled(page), headless(mouseMove('e2', 'e4')), 'offline, e2-e4');
        await context.setOffline(false);

        // A new build: a changed page, and so a new worker.
        const rewrite = (name, from, to) => {
          const file = path.join(copy, name);
          fs.writeFileSync(file, fs.readFileSync(file, 'utf8').replace(from, to));
        };
        rewrite('index.html', /Version ([^<]+)</, 'Version $1 (rebuilt)<');
        rewrite('sw.js', /const kVersion = '([^']+)'/, "const kVersion = '$1-rebuilt'");
        await page.reload();
        await lib.boardInPlace(page);
        assert((await page.textContent('#version')).endsWith('(rebuilt)'), 'the visit after the build shows the old page');
        // The new worker keeps the new files and lets the old ones go.
        let kept = [];
        for (let tries = 0; tries < 300; ++tries) {
          kept = await page.evaluate(() => caches.keys());
          if (kept.length === 1 && kept[0].endsWith('-rebuilt')) break;
          await page.waitForTimeout(100);
        }
        assert(kept.length === 1 && kept[0].endsWith('-rebuilt'), `the page keeps ${JSON.stringify(kept)}`);
        await context.setOffline(true);
        await page.reload();
        await lib.boardInPlace(page);
        assert((await page.textContent('#version')).endsWith('(rebuilt)'), 'offline, the old build\'s page');
        assert(page.errors.length === 0, page.errors.join('\n'));
      } finally {
        await context.setOffline(false);
        await page.close();
        own.close();
      }
    });

    await check('a gamepad through the Gamepad API: the d-pad, A and B, Y, Start held, LB and the help', async () => {
      const page = await lib.openGame(browser, server.url);
      try {
        await page.evaluate(() => {
          const button = () => ({ pressed: false, value: 0 });
          window.pad = { index: 0, id: 'test pad', connected: true, mapping: 'standard', timestamp: 0,
                         buttons: Array.from({ length: 17 }, button), axes: [0, 0, 0, 0] };
          navigator.getGamepads = () => [window.pad, null, null, null];
          window.dispatchEvent(new Event('gamepadconnected'));
        });
        await lib.settle(page);
        // The standard layout's buttons: A 0, B 1, X 2, Y 3, LB 4, Start 9, the d-pad 12 to 15.
        const press = async (b, ms = 60) => {
          await page.evaluate((i) => { window.pad.buttons[i] = { pressed: true, value: 1 }; }, b);
          await page.waitForTimeout(ms);
          await page.evaluate((i) => { window.pad.buttons[i] = { pressed: false, value: 0 }; }, b);
          await lib.settle(page);
        };
        const A = 0, B = 1, Y = 3, LB = 4, Start = 9, Up = 12, Down = 13, Left = 14, Right = 15;
        // The stick moves the pointer while it is pushed.
        const from = await page.evaluate(() => gambolix.pointer());
        await page.evaluate(() => { window.pad.axes[0] = 1; });
        await page.waitForFunction((x) => gambolix.pointer()[0] > x + 20, from[0]);
        await page.evaluate(() => { window.pad.axes[0] = 0; });
        await lib.settle(page);
        const rest = await page.evaluate(() => gambolix.pointer());
        await page.waitForTimeout(300);
        assert(JSON.stringify(await page.evaluate(() => gambolix.pointer())) === JSON.stringify(rest),
               'the pointer goes on with the stick let go');
        // The pointer on e2 by the mouse, then the pad alone: the d-pad a square a press.
        await lib.playScript(page, moveTo('e2'));
        const steps = async (button, n) => { for (let i = 0; i < n; ++i) await press(button); };
        await press(A); await steps(Up, 2); await press(B);                   // e2-e4
        await steps(Right, 2); await steps(Down, 3); await press(A);          // g1
        await steps(Left, 1); await steps(Up, 2); await press(B);             // f3
        await steps(Down, 2); await press(A); await steps(Left, 1); await steps(Up, 1); await press(B);  // f1-e2
        await steps(Down, 1); await press(A); await steps(Right, 2); await press(B); await press(Y);     // e1-g1, castled
        const script = mouseMove('e2', 'e4') + mouseMove('g1', 'f3') + mouseMove('f1', 'e2') +
          mouseMove('e1', 'g1') + 'key y\n';
        const castled = await lib.frame(page);
        sameBoard(castled, headless(script), 'the pad\'s game');
        // LB shows the help; any button puts it away and does nothing else.
        await press(LB);
        assert(await page.isVisible('#help'), 'LB showed no help');
        await press(A);
        assert(!(await page.isVisible('#help')), 'A left the help up');
        sameBoard(await lib.frame(page), castled, 'the press that put the help away');
        // Start held for a second is a new game; a quick press is nothing.
        await press(Start);
        sameBoard(await settled(page), castled, 'a quick Start');
        await press(Start, 1300);
        await page.waitForTimeout(1500);  // the new board slides in
        // Its key comes after a pixel aside and back, as a person moves the mouse before a key.
        const g1 = square('g1');
        sameBoard(await settled(page), headless(`${script}move ${2 * g1.x + 2} ${g1.y}\n${moveTo('g1')}key n\n`),
                  'Start held');
        assert(page.errors.length === 0, page.errors.join('\n'));
      } finally {
        await page.close();
      }
    });

    await check('the keyboard pointer alone, F2 on and off, shown beside the picture', async () => {
      const page = await lib.openGame(browser, server.url);
      try {
        await lib.settle(page);
        await page.focus('#frame');
        await page.keyboard.press('F2');
        await page.waitForSelector('#keyboard-pointer-state', { state: 'visible' });
        // To e2's middle a pixel (Shift) or a square at a press, then the game by keys alone.
        const [x0, y0] = await page.evaluate(() => gambolix.pointer());
        const to = async ([x, y], from) => {
          const keys = [];
          const axis = (d, minus, plus) => {
            const n = Math.abs(d);
            for (let i = 0; i < Math.floor(n / 20); ++i) keys.push(d < 0 ? minus : plus);
            for (let i = 0; i < n % 20; ++i) keys.push(`Shift+${d < 0 ? minus : plus}`);
          };
          axis(x - from[0], 'ArrowLeft', 'ArrowRight');
          axis(y - from[1], 'ArrowUp', 'ArrowDown');
          for (const k of keys) await page.keyboard.press(k);
          await lib.settle(page);
        };
        let at = [x0, y0];
        const go = async (name) => {
          const s = square(name);
          await to([s.x, s.y], at);
          at = [s.x, s.y];
        };
        const key = async (k) => { await page.keyboard.press(k); await lib.settle(page); };
        for (const [from, target] of [['e2', 'e4'], ['g1', 'f3'], ['f1', 'e2'], ['e1', 'g1']]) {
          await go(from);
          await key('Space');
          await go(target);
          await key('Enter');
        }
        await key('y');
        assert(JSON.stringify(await page.evaluate(() => gambolix.pointer())) === JSON.stringify(at),
               'the pointer is not where its keys took it');
        const script = mouseMove('e2', 'e4') + mouseMove('g1', 'f3') + mouseMove('f1', 'e2') +
          mouseMove('e1', 'g1') + 'key y\n';
        sameBoard(await lib.frame(page), headless(script), 'the keyboard pointer\'s game');
        await page.keyboard.press('F2');
        await page.waitForSelector('#keyboard-pointer-state', { state: 'hidden' });
        // Off, the arrows are the game's keys again and the pointer stays.
        await key('ArrowLeft');
        assert(JSON.stringify(await page.evaluate(() => gambolix.pointer())) === JSON.stringify(at),
               'the pointer moved with the keyboard pointer off');
        assert(page.errors.length === 0, page.errors.join('\n'));
      } finally {
        await page.close();
      }
    });

    await check('the help: shown once at the first visit, again by F1 and ?, put away by a key, a click or Esc, which go no further', async () => {
      const page = await lib.openGame(browser, server.url, { firstVisit: true });
      try {
        assert(await page.isVisible('#help'), 'the first visit shows no help');
        const text = await page.textContent('#help');
        for (const words of ['tap: left', 'hold still: right', 'keyboard pointer', 'hold Start', 'Save journal', 'Undo'])
          assert(text.includes(words), `the help says nothing of "${words}"`);
        // The window's F12 and F9 to F11 are the browser's here.
        for (const words of ['F12', 'F9'])
          assert(!text.includes(words), `the help offers the window's "${words}"`);
        await page.keyboard.press('x');
        assert(!(await page.isVisible('#help')), 'a key left the help up');
        await page.reload();
        await lib.boardInPlace(page);
        assert(!(await page.isVisible('#help')), 'the help came again at the second visit');
        await lib.settle(page);
        const ways = [
          { open: () => page.keyboard.press('F1'), close: () => page.keyboard.press('F1') },
          { open: () => page.click('#help-button'), close: () => page.mouse.click(10, 10) },
          { open: () => page.keyboard.press('F1'), close: () => page.keyboard.press('Escape') },
        ];
        for (const w of ways) {
          await w.open();
          await page.waitForSelector('#help', { state: 'visible' });
          await w.close();
          await page.waitForSelector('#help', { state: 'hidden' });
        }
        await lib.settle(page);
        const t = await page.evaluate(() => gambolix.test);
        assert(t.state === 'running' && t.runs === 1, `the Esc that put the help away reached the game: ${t.state}`);
        sameBoard(await lib.frame(page), start, 'after the help');
      } finally {
        await page.close();
      }
    });

    await check('the first visit\'s help opens at its top, its title focused, on a desktop and a phone; Tab reaches Close, Esc puts it away, F1 opens it at its top again', async () => {
      const faults = [];
      for (const [what, options] of [['desktop', {}], ['phone', phone]]) {
        const page = await lib.openGame(browser, server.url, { firstVisit: true, ...options });
        try {
          const top = () => page.evaluate(() => {
            const help = document.getElementById('help');
            const title = document.getElementById('help-title').getBoundingClientRect();
            const box = help.getBoundingClientRect();
            return {
              scrollTop: help.scrollTop, focus: document.activeElement.id,
              titleShown: title.top >= box.top && title.bottom <= box.bottom && title.top >= 0 &&
                title.bottom <= innerHeight,
              scrolls: help.scrollHeight > help.clientHeight,
            };
          });
          const say = (when, t) => {
            if (t.scrollTop !== 0 || !t.titleShown || t.focus !== 'help-title')
              faults.push(`${what}, ${when}: ${JSON.stringify(t)}`);
          };
          const first = await top();
          say('the first visit', first);
          // Only a help longer than the screen could open anywhere but at its top.
          if (!first.scrolls) faults.push(`${what}: the help fits the screen, which shows nothing`);
          await page.keyboard.press('Tab');
          const focus = await page.evaluate(() => document.activeElement.id);
          if (focus !== 'help-close') faults.push(`${what}: Tab went to "${focus}", not Close`);
          await page.keyboard.press('Escape');
          await page.waitForSelector('#help', { state: 'hidden' });
          await lib.settle(page);
          await page.keyboard.press('F1');
          await page.waitForSelector('#help', { state: 'visible' });
          say('opened again by F1', await top());
          assert(page.errors.length === 0, page.errors.join('\n'));
        } finally {
          await page.close();
        }
      }
      assert(faults.length === 0, faults.join('\n'));
    });

    await check('idle, the page wakes only as the clock\'s second changes; muted, it says so and keeps it', async () => {
      const page = await lib.openGame(browser, server.url);
      try {
        await lib.settle(page);
        const before = await page.evaluate(() => gambolix.test.polls);
        await page.waitForTimeout(5000);
        const polls = await page.evaluate(() => gambolix.test.polls) - before;
        // A wake a second, with its three passes; ten wakes a second would be 50.
        assert(polls <= 6 * 4, `${polls} polls in 5 s of rest`);
        await page.click('#sound');
        assert(await page.isVisible('#muted-state'), 'muted, the page does not say so');
        await page.reload();
        await lib.boardInPlace(page);
        assert(await page.isVisible('#muted-state') &&
               await page.getAttribute('#sound', 'aria-pressed') === 'true', 'the sound came back on');
      } finally {
        await page.close();
      }
    });

    await check('installable: the manifest names the knight at 192 and 512 pixels, the favicon is the knight', async () => {
      const page = await lib.openGame(browser, server.url);
      try {
        const icons = await page.evaluate(async () => {
          const manifest = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
          const sizes = async (src) => {
            const img = new Image();
            img.src = src;
            await img.decode();
            return `${img.naturalWidth}x${img.naturalHeight}`;
          };
          return {
            display: manifest.display, start: manifest.start_url,
            icons: await Promise.all(manifest.icons.map((i) => sizes(i.src).then((s) => `${i.sizes}=${s}`))),
            favicon: await sizes(document.querySelector('link[rel=icon]').href),
          };
        });
        assert(icons.display === 'standalone' && icons.start === './', JSON.stringify(icons));
        assert(JSON.stringify(icons.icons) === '["192x192=192x192","512x512=512x512"]', JSON.stringify(icons));
        assert(icons.favicon === '32x32', JSON.stringify(icons));
      } finally {
        await page.close();
      }
    });

    await check('axe-core finds no serious or critical fault, with the help or Open a set shown or not, on a desktop and a phone', async () => {
      const axe = require.resolve('axe-core/axe.min.js');
      const faults = [];
      for (const [what, options] of [['desktop', {}], ['phone', phone]]) {
        const page = await lib.openGame(browser, server.url, options);
        try {
          await lib.settle(page);
          await page.addScriptTag({ path: axe });
          // The page alone, then each of its dialogs open.
          for (const [shown, button, dialog] of [['no dialog'], ['the help', '#help-button', '#help'],
                                                 ['Open a set', '#open-set', '#set-chooser']]) {
            if (button) await page.click(button);
            const found = await page.evaluate(async () => (await axe.run(document)).violations
              .filter((v) => v.impact === 'serious' || v.impact === 'critical')
              .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
            for (const f of found) faults.push(`${what}, ${shown}: ${f}`);
            if (dialog) {
              await page.keyboard.press('Escape');
              await page.waitForSelector(dialog, { state: 'hidden' });
            }
          }
        } finally {
          await page.close();
        }
      }
      assert(faults.length === 0, faults.join('\n'));
    });
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
  done();
})().catch((e) => {
  console.log(`page tests: ${e.stack || e}`);
  process.exit(1);
});
