// The page in a real Chromium, checked against the headless runner of the same build: the board
// slides in, the start frame, a scripted game, the refusal's sweep and the volume, Esc and
// starting again, and data sets dropped on the page or opened with its file chooser: played,
// refused, or a zip bomb, with the memory it costs. Run by run.sh with GX_GAME (the headless
// runner), GX_DATA (the data set the page bundles) and GX_SITE (build/web).
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const lib = require('./lib.cjs');

const site = process.env.GX_SITE;
const data = process.env.GX_DATA;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'gx-web-'));
const kTitleRows = 16;  // the title line, whose refusal message is timed against the clock

// A legal move, a refusal, a castling and a new game, with a shot before and after the new game.
const gameScript = `
# e2-e4
move 442 150
click left
move 442 110
click right
# rook a1-a3, blocked by its pawn: refused
move 282 170
click left
move 282 130
click right
# knight g1-f3
move 522 170
click left
move 482 130
click right
# king e1-g1, castled
move 442 170
click left
move 522 170
down right
up
key y
move 282 90
shot castled.png
move 282 110
key n
move 282 90
shot new.png
`;

const refusalScript = `
move 282 170
click left
move 282 130
click right
`;

let passed = 0, failed = 0;

async function check(name, body) {
  try {
    await body();
    ++passed;
    console.log(`ok - ${name}`);
  } catch (e) {
    ++failed;
    console.log(`not ok - ${name}\n  ${String(e.stack || e).split('\n').join('\n  ')}`);
  }
}

function assert(condition, message) {
  if (!condition) throw new Error(message);
}

function sameFrame(page, png, what, fromRow = 0) {
  const c = lib.compareFrames(page, png.rgba, fromRow);
  assert(c.count === 0, `${what}: ${c.count} pixels differ, the first at ${c.first}`);
}

function headlessShot(script, name, set = data, extra = []) {
  const dir = fs.mkdtempSync(path.join(work, 'run-'));
  const r = lib.runHeadless(dir, script, set, extra);
  return { ...r, png: fs.existsSync(path.join(dir, name)) ? lib.readPng(path.join(dir, name)) : null, dir };
}

// Writes `files`, [path, bytes] pairs, under a new folder of the work folder; returns the folder.
function onDisk(files) {
  const dir = fs.mkdtempSync(path.join(work, 'drop-'));
  for (const [name, bytes] of files) {
    fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    fs.writeFileSync(path.join(dir, name), bytes);
  }
  return dir;
}

// Drops `paths` on the page and waits until it has read them; returns its status line.
async function dropped(page, paths) {
  const drops = await page.evaluate(() => gambolix.test.drops);
  await lib.drop(page, paths);
  await page.waitForFunction((n) => gambolix.test.drops > n, drops, { timeout: 20000 });
  return page.textContent('#status');
}

// Opens `paths` with "Open a set" through the file chooser, by its button `button` (a folder,
// or a zip or files), and waits until the page has read them; returns its status line. With
// `tap`, a finger works the buttons.
async function opened(page, button, paths, { tap = false } = {}) {
  const drops = await page.evaluate(() => gambolix.test.drops);
  const press = (selector) => (tap ? page.tap(selector) : page.click(selector));
  await press('#open-set');
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), press(button)]);
  await chooser.setFiles(paths);
  await page.waitForFunction((n) => gambolix.test.drops > n, drops, { timeout: 20000 });
  return page.textContent('#status');
}

// The data sets the page holds in its memory file system, as [folder, file count] pairs.
function heldSets(page) {
  return page.evaluate(() => {
    const list = (dir) => FS.readdir(dir).filter((n) => n !== '.' && n !== '..');
    if (!FS.analyzePath('/sets').exists) return [];
    return list('/sets').map((d) => [d, list(`/sets/${d}`).length]);
  });
}

// The sweep from its first sounding sample on: its 0.4 s, and how far it rose (zero crossings
// in the last five notes against the first five; a note lasts 473 port accesses of 38 us).
function sweep(samples, rate, from = 0) {
  let onset = samples.findIndex((v, i) => i >= from && Math.abs(v) > 1e-3);
  const part = samples.subarray(onset, onset + Math.round(0.4 * rate));
  const note = Math.round(473 * 38e-6 * rate);
  const crossings = (from, to) => {
    let n = 0;
    for (let i = from + 1; i < to; ++i) if ((part[i - 1] < 0) !== (part[i] < 0)) ++n;
    return n;
  };
  return { onset, part, rise: crossings(16 * note, 21 * note) / Math.max(1, crossings(0, 5 * note)) };
}

// The best normalized correlation of two signals over shifts of up to three samples.
function correlation(a, b) {
  let best = -1;
  for (let lag = -3; lag <= 3; ++lag) {
    let ab = 0, aa = 0, bb = 0;
    for (let i = 3; i < Math.min(a.length, b.length) - 3; ++i) {
      ab += a[i] * b[i + lag];
      aa += a[i] * a[i];
      bb += b[i + lag] * b[i + lag];
    }
    best = Math.max(best, ab / Math.sqrt(aa * bb || 1));
  }
  return best;
}

(async () => {
  const server = await lib.serve(site);
  const browser = await lib.launch();
  const start = headlessShot('', 'start.png', data, ['--shot', 'start.png']);
  try {
    let page;
    await check('the page loads and the board slides in', async () => {
      page = await lib.openGame(browser, server.url);
      const t = await page.evaluate(() => gambolix.test);
      // The slide-in is drawn frame by frame: many frames before the pointer is shown.
      assert(t.frames > 20, `only ${t.frames} frames were shown before the board was in place`);
      assert(t.state === 'running', `the page is ${t.state}`);
    });

    await check("the page's start frame is the headless runner's, pixel for pixel", async () => {
      await lib.settle(page);
      sameFrame(await lib.frame(page), start.png, 'start frame');
    });

    await check('a scripted game reaches the same boards as the same script headless', async () => {
      const shots = await lib.playScript(page, gameScript);
      const ref = headlessShot(gameScript, 'castled.png');
      assert(ref.status === 0, `the headless run ended with ${ref.status}: ${ref.stderr}`);
      sameFrame(shots['castled.png'], ref.png, 'after castling', kTitleRows);
      sameFrame(shots['new.png'], lib.readPng(path.join(ref.dir, 'new.png')), 'after the new game',
                kTitleRows);
      // The castling was taken: the king stands on g1, the rook stays on h1.
      const c = lib.compareFrames(shots['castled.png'], start.png.rgba, kTitleRows);
      assert(c.count > 0, 'the castled board shows the start position');
    });

    await check("the refusal's writes reach the synthesizer and sound the rising sweep", async () => {
      // A page of its own, so that the chip starts fresh as the headless runner's does, at the
      // runner's sample rate.
      const fresh = await lib.openGame(browser, `${server.url}?audio-rate=44100`);
      try {
        await lib.settle(fresh);
        await lib.playScript(fresh, refusalScript.split('click right')[0]);
        await fresh.waitForFunction(() => gambolix.audioState() === 'running');
        const before = await fresh.evaluate(() => gambolix.sound());
        await lib.playScript(fresh, 'click right');
        await fresh.waitForTimeout(1000);
        const after = await fresh.evaluate(() => gambolix.sound());
        assert(after.writes - before.writes === 242,
               `the chip took ${after.writes - before.writes} writes, not 22 notes of 11`);
        const ref = headlessShot(refusalScript, 'none', data, ['--audio', 'ref.wav']);
        const wav = lib.readWav(path.join(ref.dir, 'ref.wav'));
        assert(after.sampleRate === wav.rate, `the page plays at ${after.sampleRate} Hz`);
        const want = sweep(wav.samples, wav.rate);
        const got = sweep(Float32Array.from(Object.values(after.samples)), after.sampleRate);
        assert(got.onset >= 0, 'the page played nothing');
        assert(want.rise > 3, `the headless sweep does not rise (${want.rise})`);
        const r = correlation(got.part, want.part);
        assert(r > 0.95, `the page's sweep is not the headless runner's: correlation ${r.toFixed(3)}`);

        // Once the chip has slept (the page suspends its audio context), the next refusal
        // wakes it and sounds the same sweep as a second refusal does headless.
        await fresh.waitForFunction(() => gambolix.audioState() === 'suspended');
        await lib.playScript(fresh, refusalScript);
        await fresh.waitForTimeout(1000);
        const again = await fresh.evaluate(() => gambolix.sound());
        assert(again.writes - after.writes === 242,
               `the woken chip took ${again.writes - after.writes} writes`);
        const twice = headlessShot(`${refusalScript}wait 300\n${refusalScript}`, 'none', data,
                                   ['--audio', 'ref.wav']);
        const wav2 = lib.readWav(path.join(twice.dir, 'ref.wav'));
        const want2 = sweep(wav2.samples, wav2.rate, sweep(wav2.samples, wav2.rate).onset + wav2.rate);
        const samples2 = Float32Array.from(Object.values(again.samples));
        const got2 = sweep(samples2, again.sampleRate, samples2.length - 1.5 * again.sampleRate);
        assert(got2.onset >= 0, 'the woken chip played nothing');
        const r2 = correlation(got2.part, want2.part);
        assert(r2 > 0.95, `the second sweep is not the headless runner's: correlation ${r2.toFixed(3)}`);
        assert(fresh.errors.length === 0, fresh.errors.join('\n'));
      } finally {
        await fresh.close();
      }
    });

    await check('the volume reaches the chip at once and is remembered: a sweep at 30% is the headless runner\'s at --volume 30', async () => {
      const fresh = await lib.openGame(browser, `${server.url}?audio-rate=44100`);
      try {
        const ref = headlessShot(refusalScript, 'none', data, ['--audio', 'ref.wav', '--volume', '30']);
        const wav = lib.readWav(path.join(ref.dir, 'ref.wav'));
        const want = sweep(wav.samples, wav.rate);
        const rms = (v) => Math.sqrt(v.reduce((sum, x) => sum + x * x, 0) / v.length);
        const [pickUp, refuse] = refusalScript.split('click right');
        // A refusal's sweep, in shape and level the headless one's; `between` runs once the
        // sound has started, before the piece is dropped.
        const heard = async (what, between = async () => {}) => {
          await lib.settle(fresh);
          await lib.playScript(fresh, pickUp);
          await fresh.waitForFunction(() => gambolix.audioState() === 'running');
          await between();
          await lib.playScript(fresh, `click right${refuse}`);
          await fresh.waitForTimeout(1000);
          const got = await fresh.evaluate(() => gambolix.sound());
          const s = sweep(Float32Array.from(Object.values(got.samples)), got.sampleRate);
          assert(s.onset >= 0, `${what}: the page played nothing`);
          const r = correlation(s.part, want.part);
          const level = rms(s.part) / rms(want.part);
          assert(r > 0.95 && Math.abs(level - 1) < 0.05,
                 `${what}: correlation ${r.toFixed(3)}, ${level.toFixed(3)} times --volume 30's level`);
        };
        const shown = () => fresh.evaluate(() => {
          const v = document.getElementById('volume');
          return `${v.value} ${v.getAttribute('aria-valuetext')} ${localStorage.getItem('gambolix.volume')}`;
        });
        // Seven steps down by the keyboard, with the chip already playing.
        await heard('set while the sound plays', async () => {
          await fresh.focus('#volume');
          for (let i = 0; i < 7; ++i) await fresh.keyboard.press('ArrowLeft');
          assert(await shown() === '30 30% 30', `the control shows ${await shown()}`);
        });
        await fresh.reload();
        await lib.boardInPlace(fresh);
        assert(await shown() === '30 30% 30', `after a reload the control shows ${await shown()}`);
        await heard('after a reload');
        // A change of the level unmutes, as the window's keys do.
        await fresh.click('#sound');
        await fresh.focus('#volume');
        await fresh.keyboard.press('ArrowRight');
        assert(await shown() === '40 40% 40' && !(await fresh.isVisible('#muted-state')) &&
               await fresh.getAttribute('#sound', 'aria-pressed') === 'false',
               `after Mute and a step up: ${await shown()}, muted ${await fresh.isVisible('#muted-state')}`);
        assert(fresh.errors.length === 0, fresh.errors.join('\n'));
      } finally {
        await fresh.close();
      }
    });

    await check('Esc ends the run cleanly: the page says so and starts again', async () => {
      await page.mouse.move(300, 300);
      await lib.settle(page);
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => gambolix.test.state !== 'running');
      const t = await page.evaluate(() => gambolix.test);
      assert(t.state === 'ended' && t.status === 0, `the run ended as ${t.state}, ${t.status}`);
      assert(await page.isVisible('#ended'), 'the ended state is not shown');
      const text = await page.textContent('#ended');
      assert(/The game has ended\./.test(text) && /Start again/.test(text), `it says "${text}"`);
      await page.click('#again');
      await page.waitForFunction(() => gambolix.test.runs === 2 && gambolix.test.state === 'running');
      await page.waitForFunction(() => !document.getElementById('ended').offsetParent);
      await lib.settle(page);
      await page.waitForTimeout(1500);
      await lib.settle(page);
      sameFrame(await lib.frame(page), start.png, 'the second run\'s start frame');
    });

    const names = fs.readdirSync(data);
    const set = (change) => names.map((n) => [n, change(n) || fs.readFileSync(path.join(data, n))])
      .filter(([, bytes]) => bytes !== 'drop');
    const picture = (name) => fs.readFileSync(path.join(data, name));
    const bundled = set(() => null);
    const zipAt = (name, bytes) => path.join(onDisk([[name, bytes]]), name);
    // A zip entry of `size` zeros, deflated, whose headers say it is `declared` bytes long.
    const zeros = (name, size, declared = size) =>
      ({ name, data: lib.deflatedZeros(size), method: 8, size: declared, crc: 0 });
    const empty = (name) => ({ name, data: Buffer.alloc(0), method: 0, size: 0, crc: 0 });

    // Every light square shows the dark square's picture, or every dark square the light one's.
    const lightAsDark = set((n) => (n === 'wsq.PIC' ? picture('bsq.PIC') : null));
    const darkAsLight = set((n) => (n === 'bsq.PIC' ? picture('wsq.PIC') : null));
    // A picture file of the most the page takes of one (the program reads no more of it).
    const atTheLimit = set((n) => (n === 'wsq.PIC'
      ? Buffer.concat([picture('bsq.PIC'), Buffer.alloc(7 + 0xFFFF + 1 - picture('bsq.PIC').length)]) : null));
    const startOf = new Map([lightAsDark, darkAsLight, atTheLimit].map(
      (s) => [s, headlessShot('', 'start.png', onDisk(s), ['--shot', 'start.png']).png]));
    // A folder "pieces" of the files, every other one in a folder inside it, and a file the game
    // does not read.
    const inFolder = (f) => {
      const inside = f.map(([n, b], i) => [`pieces/${i % 2 ? 'more/' : ''}${n}`, b]);
      return [path.join(onDisk([...inside, ['pieces/read me.txt', 'notes']]), 'pieces')];
    };
    const ways = [
      { how: 'a zip', files: lightAsDark, paths: (f) => [zipAt('pieces.zip', lib.makeZip(f))] },
      {
        how: 'a zip64 archive of a folder', files: darkAsLight,
        paths: (f) => [zipAt('pieces.zip', lib.makeZip(f.map(([n, b]) => [`pieces/${n}`, b]),
                                                       { zip64: true }))],
      },
      {
        how: 'a folder holding a folder and a file the game does not read', files: lightAsDark,
        left: 1, paths: inFolder,
      },
      {
        how: 'loose files', files: darkAsLight,
        paths: (f) => { const dir = onDisk(f); return f.map(([n]) => path.join(dir, n)); },
      },
      {
        how: 'loose files, a picture of 65,543 bytes among them', files: atTheLimit,
        paths: (f) => { const dir = onDisk(f); return f.map(([n]) => path.join(dir, n)); },
      },
    ];

    // The set of way `w` taken by `take` (dropped or opened), which returns the page's line: the
    // line names it as `how` it came, and the next run plays it, the one set the page holds.
    async function plays(on, w, take, how) {
      const runs = await on.evaluate(() => gambolix.test.runs);
      const line = await take();
      const left = w.left ? ` (${w.left} left out, which the game does not read)` : '';
      assert(line === `Playing with the ${w.files.length} files ${how}${left}.`,
             `${w.how}: the page says "${line}"`);
      await on.waitForFunction(
        (r) => gambolix.test.runs === r + 1 && gambolix.test.state === 'running', runs);
      await on.waitForTimeout(1500);
      await lib.settle(on);
      sameFrame(await lib.frame(on), startOf.get(w.files), `${w.how}: the start frame`);
      const sets = await heldSets(on);
      assert(sets.length === 1 && sets[0][1] === w.files.length,
             `${w.how}: the page holds ${JSON.stringify(sets)}`);
    }

    await check('a set dropped as a zip, a zip64, a folder or loose files plays, the one before let go', async () => {
      assert(lib.compareFrames(startOf.get(lightAsDark).rgba, start.png.rgba).count > 0,
             'the set changed nothing');
      for (const w of ways) await plays(page, w, () => dropped(page, w.paths(w.files)), 'dropped on the page');
    });

    const damaged = bundled.map(([n, b]) => (n !== 'bsq.PIC' ? [n, b] : {
      name: n, data: Buffer.from(b.map((v, i) => (i === 100 ? v ^ 1 : v))), method: 0,
      size: b.length, crc: zlib.crc32(b),
    }));
    const refusals = [
      {
        what: 'more entries than the page takes',
        line: 'many.zip holds 1,001 entries, more than the page takes (1,000)',
        paths: () => [zipAt('many.zip', lib.makeZip(Array.from({ length: 1001 }, (_, i) => empty(`${i}.PIC`))))],
      },
      {
        what: 'a folder of more files than the page takes', chooser: '#set-folder',
        line: 'many holds more entries than the page takes (1,000)',
        paths: () => [path.join(onDisk(Array.from({ length: 1001 }, (_, i) => [`many/${i}.PIC`, ''])), 'many')],
      },
      {
        what: 'a zip64 archive of more entries than a plain zip counts',
        line: 'many64.zip holds 65,600 entries, more than the page takes (1,000)',
        paths: () => [zipAt('many64.zip', lib.makeZip(Array.from({ length: 65600 }, (_, i) => empty(`${i}`)),
                                                      { zip64: true }))],
      },
      {
        what: 'a picture file larger than any, by its header',
        line: 'picture.tpc is 1.0 GiB, larger than any picture file (64 KiB)',
        paths: () => [zipAt('big.zip', lib.makeZip([...bundled, zeros('picture.tpc', 2 ** 30)]))],
      },
      {
        what: 'a data file larger than any, by its header',
        line: 'CHESSDAT.DAT is 7.0 MiB, larger than any data file (6.4 MiB)',
        paths: () => [zipAt('data.zip', lib.makeZip([...bundled.filter(([n]) => n !== 'chessdat.dat'),
                                                      zeros('CHESSDAT.DAT', 7 << 20)]))],
      },
      {
        what: 'more pictures than any set, each within the limit',
        line: 'whole.zip holds 13 MiB of pictures and data, more than any data set (12 MiB)',
        paths: () => [zipAt('whole.zip', lib.makeZip([
          ...bundled, ...Array.from({ length: 200 }, (_, i) => zeros(`x${i}.PIC`, 65536))]))],
      },
      {
        what: 'a loose picture file larger than any', chooser: '#set-files',
        line: 'bsq.PIC is 1.5 GiB, larger than any picture file (64 KiB)',
        paths: () => {
          const dir = onDisk(bundled);
          fs.truncateSync(path.join(dir, 'bsq.PIC'), 1.5 * 2 ** 30);
          return names.map((n) => path.join(dir, n));
        },
      },
      {
        what: 'a picture file larger than any in a folder', chooser: '#set-folder',
        line: 'pieces/bsq.PIC is 1.5 GiB, larger than any picture file (64 KiB)',
        paths: () => {
          const folder = path.join(onDisk(bundled.map(([n, b]) => [`pieces/${n}`, b])), 'pieces');
          fs.truncateSync(path.join(folder, 'bsq.PIC'), 1.5 * 2 ** 30);
          return [folder];
        },
      },
      {
        what: 'a zip cut short', chooser: '#set-files',
        line: 'cut.zip is not a whole zip file: it has no end record',
        paths: () => {
          const whole = lib.makeZip(bundled);
          return [zipAt('cut.zip', whole.subarray(0, whole.length >> 1))];
        },
      },
      {
        what: 'an entry that does not match its checksum',
        line: 'damaged.zip is not a whole zip file: bsq.PIC does not match its checksum',
        paths: () => [zipAt('damaged.zip', lib.makeZip(damaged))],
      },
      {
        what: 'an entry named ..', line: 'dots.zip holds "..", which is not a file name',
        paths: () => [zipAt('dots.zip', lib.makeZip([...bundled, ['..', Buffer.from('x')]]))],
      },
      {
        what: 'two files of one name in different folders',
        line: 'twice.zip holds bsq.PIC twice (bsq.PIC and more/bsq.PIC)',
        paths: () => [zipAt('twice.zip', lib.makeZip([...bundled, ['more/bsq.PIC', picture('wsq.PIC')]]))],
      },
    ];

    // Refusal `c` taken by `take`: the page says its line, the run and the set in play go on.
    async function refused(c, take, faults) {
      const runs = await page.evaluate(() => gambolix.test.runs);
      const sets = await heldSets(page);
      const line = await take();
      const t = await page.evaluate(() => gambolix.test);
      const after = await heldSets(page);
      if (line !== c.line) faults.push(`${c.what}: the page says "${line}", not "${c.line}"`);
      if (t.runs !== runs || t.state !== 'running')
        faults.push(`${c.what}: the run is ${t.state}, run ${t.runs}`);
      if (JSON.stringify(after) !== JSON.stringify(sets))
        faults.push(`${c.what}: the page holds ${JSON.stringify(after)}, not ${JSON.stringify(sets)}`);
    }

    await check('a drop past a limit, broken or badly named is refused in a line, the set playing on', async () => {
      const faults = [];
      for (const c of refusals) await refused(c, () => dropped(page, c.paths()), faults);
      assert(faults.length === 0, faults.join('\n'));
      await lib.settle(page);
    });

    await check('"Open a set" plays a folder or a zip through the file chooser, on a touch screen too, and refuses what a drop refuses in its line', async () => {
      // Each set unlike the one before it, so that each start frame shows the change.
      const chosen = [
        { how: 'a folder', chooser: '#set-folder', files: darkAsLight, left: 1, paths: inFolder },
        {
          how: 'a zip', chooser: '#set-files', files: lightAsDark,
          paths: (f) => [zipAt('pieces.zip', lib.makeZip(f))],
        },
      ];
      for (const w of chosen)
        await plays(page, w, () => opened(page, w.chooser, w.paths(w.files)), 'opened');
      const faults = [];
      for (const c of refusals.filter((r) => r.chooser))
        await refused(c, () => opened(page, c.chooser, c.paths()), faults);
      assert(faults.length === 0, faults.join('\n'));
      // A phone, where no drop can be made: its fingers on the same buttons.
      const phone = await lib.openGame(browser, server.url, {
        viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true,
      });
      try {
        await lib.settle(phone);
        const w = { ...chosen[1], how: 'a zip on a phone', files: darkAsLight };
        await plays(phone, w, () => opened(phone, w.chooser, w.paths(w.files), { tap: true }), 'opened');
        assert(phone.errors.length === 0, phone.errors.join('\n'));
      } finally {
        await phone.close();
      }
    });

    await check('a 6 GiB zip bomb is refused in the memory and time of a set, the page answering', async () => {
      // A whole set, then six entries of 1 GiB of zeros, each said to be a picture of 64 KiB.
      const bombs = Array.from({ length: 6 }, (_, i) => zeros(`zeros${i + 1}.PIC`, 2 ** 30, 65536));
      const bomb = zipAt('bomb.zip', lib.makeZip([...bundled, ...bombs]));
      // A browser of its own, so that the renderers started after it are its own.
      const others = new Set(lib.renderers());
      const apart = await lib.launch();
      try {
        const fresh = await lib.openGame(apart, server.url);
        const own = lib.renderers().filter((pid) => !others.has(pid));
        await lib.settle(fresh);
        const before = Math.max(...own.map(lib.peakMb));
        // What the status line shows, and the longest the page goes between two turns of its
        // event loop.
        await fresh.evaluate(() => {
          const status = document.getElementById('status');
          const t = gambolix.test;
          const watch = { lines: [], pollsAt: [], gap: 0, last: performance.now(), runs: t.runs };
          window.watch = watch;
          new MutationObserver(() => {
            watch.lines.push(status.textContent);
            watch.pollsAt.push(t.polls);
          })
            .observe(status, { childList: true, characterData: true, subtree: true });
          watch.timer = setInterval(() => {
            const now = performance.now();
            watch.gap = Math.max(watch.gap, now - watch.last);
            watch.last = now;
          }, 10);
        });
        const startedAt = Date.now();
        const reading = dropped(fresh, [bomb]);
        // The pointer moved over the picture while the drop is read: the program answers it (an
        // idle program sleeps until its clock's next second, so it is given something to do).
        await fresh.waitForFunction(() => /^Reading bomb/.test(document.getElementById('status').textContent));
        const pollsBefore = await fresh.evaluate(() => gambolix.test.polls);
        for (const [x, y] of [[400, 300], [420, 310], [440, 320]]) await fresh.mouse.move(x, y);
        const line = await reading;
        const ms = Date.now() - startedAt;
        const w = await fresh.evaluate(() => {
          const { watch } = window;
          clearInterval(watch.timer);
          return { ...watch, now: gambolix.test };
        });
        // The polls made by the time the drop's read ended with its line.
        const answered = w.pollsAt[w.lines.lastIndexOf(line)] - pollsBefore;
        const peak = Math.max(...own.map(lib.peakMb));
        const mib = (fs.statSync(bomb).size / 2 ** 20).toFixed(1);
        console.log(`# the bomb, ${mib} MiB, was refused in ${ms} ms; ` +
                    `the page's renderer peaked at ${peak.toFixed(0)} MB (${before.toFixed(0)} MB ` +
                    `before it), the longest pause ${w.gap.toFixed(0)} ms`);
        assert(line === 'zeros1.PIC inflates to more than its zip says (64 KiB)',
               `the page says "${line}"`);
        assert(peak < 300, `the page's renderer took ${peak.toFixed(0)} MB`);
        assert(w.gap < 500, `the page stood still for ${w.gap.toFixed(0)} ms`);
        assert(answered > 0, 'the program did not answer the pointer while the drop was read');
        assert(w.lines.some((l) => l.startsWith('Reading bomb.zip')),
               `the status line showed ${JSON.stringify(w.lines)}`);
        assert(w.now.runs === w.runs && w.now.state === 'running',
               `the run is ${w.now.state}, run ${w.now.runs}`);
        assert(fresh.errors.length === 0, fresh.errors.join('\n'));
      } finally {
        await apart.close();
      }
    });

    await check('a broken set dropped on the page ends with the desktop\'s report', async () => {
      const broken = set((n) => n.toLowerCase() === 'king.pic' ? 'drop' : null);
      const ref = headlessShot('', 'report.png', onDisk(broken), ['--shot', 'report.png']);
      assert(ref.status === 1, `the headless run ended with ${ref.status}`);
      await lib.drop(page, [zipAt('broken.zip', lib.makeZip(broken))]);
      await page.waitForFunction(() => gambolix.test.state === 'failed', null, { timeout: 20000 });
      const t = await page.evaluate(() => gambolix.test);
      assert(ref.stderr.includes(t.line) && t.line.startsWith('gambolix: '),
             `the page says "${t.line}", the desktop "${ref.stderr.trim()}"`);
      assert((await page.textContent('#controls')).includes(t.line), 'the report line is not shown');
      assert(await page.isVisible('#again-after-report'), 'nothing offers to start again');
      sameFrame(await lib.frame(page), ref.png, 'the report');
    });

    await check('the page reported no errors', async () => {
      assert(page.errors.length === 0, page.errors.join('\n'));
    });
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
})().catch((e) => {
  console.log(`browser tests: ${e.stack || e}`);
  process.exit(1);
});
