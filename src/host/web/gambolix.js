// The page around the program: the canvas and its scaling, the pointer and key events queued for
// the web host, the audio context and its worklet, full screen, data sets dropped on the page,
// and the state after a run has ended. Loaded before the module (game.js), which reaches it
// through Gx.
'use strict';

const Gx = (() => {
  const kWidth = 320;
  const kHeight = 200;
  const kBundledData = '/data';
  const frameCanvas = document.getElementById('frame');
  const pointerCanvas = document.getElementById('pointer');
  const screenBox = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const statusText = document.getElementById('status');
  const endedBox = document.getElementById('ended');
  const endedText = document.getElementById('ended-text');
  const againButton = document.getElementById('again');
  const againAfterReport = document.getElementById('again-after-report');
  const frameContext = frameCanvas.getContext('2d', { alpha: false });
  const pointerContext = pointerCanvas.getContext('2d');
  const frameImage = frameContext.createImageData(kWidth, kHeight);
  const params = new URLSearchParams(location.search);
  const aspect = !params.has('no-aspect');

  // ---- the picture's size: 4:3 (or square pixels), whole multiples where the page allows ----
  function fit() {
    const unitsW = kWidth;
    const unitsH = aspect ? 240 : kHeight;
    const availW = stage.clientWidth;
    const availH = stage.clientHeight;
    let scale = Math.floor(Math.min(availW / unitsW, availH / unitsH));
    if (scale < 1) scale = Math.min(availW / unitsW, availH / unitsH);
    screenBox.style.width = `${Math.floor(unitsW * scale)}px`;
    screenBox.style.height = `${Math.floor(unitsH * scale)}px`;
  }
  window.addEventListener('resize', fit);
  fit();

  // ---- events for the host: [kind, a, b, c, d] ----
  const kMotion = 1, kButton = 2, kKey = 3, kText = 4, kNewRun = 5;
  // A wait no longer than this is for the next frame: something waits to be shown.
  const kFrameWaitMs = 34;
  const events = [];
  let waiter = null;
  let lastSpot = null;

  function wake() {
    if (!waiter) return;
    const w = waiter;
    waiter = null;
    clearTimeout(w.timer);
    if (w.motionTimer) clearTimeout(w.motionTimer);
    w.resolve();
  }

  function push(event) {
    const last = events[events.length - 1];
    // A moving mouse sends many reports; between two reads only the last place counts.
    if (event[0] === kMotion && last && last[0] === kMotion) events[events.length - 1] = event;
    else events.push(event);
    if (!waiter || !waiter.endOnInput) return;
    if (event[0] !== kMotion) {
      wake();
    } else if (!waiter.motionTimer) {
      const w = waiter;
      w.motionTimer = setTimeout(() => { if (waiter === w) wake(); },
                                 Math.max(0, w.motionAt - performance.now()));
    }
  }

  // The picture pixel under a point of the page; points off the picture give the nearest edge.
  function spotAt(clientX, clientY) {
    const r = frameCanvas.getBoundingClientRect();
    const x = Math.floor((clientX - r.left) * kWidth / r.width);
    const y = Math.floor((clientY - r.top) * kHeight / r.height);
    return [Math.min(Math.max(x, 0), kWidth - 1), Math.min(Math.max(y, 0), kHeight - 1)];
  }

  function motion(e) {
    const [x, y] = spotAt(e.clientX, e.clientY);
    if (lastSpot && lastSpot[0] === x && lastSpot[1] === y) return;
    lastSpot = [x, y];
    push([kMotion, x, y, 0, 0]);
  }

  const buttonBits = { 0: 1, 2: 2 };
  window.addEventListener('mousemove', motion);
  frameCanvas.parentElement.addEventListener('mousedown', (e) => {
    startAudio();
    const bit = buttonBits[e.button];
    if (!bit || !running) return;
    e.preventDefault();
    motion(e);
    push([kButton, bit, 1, 0, 0]);
  });
  window.addEventListener('mouseup', (e) => {
    const bit = buttonBits[e.button];
    if (!bit) return;
    motion(e);
    push([kButton, bit, 0, 0, 0]);
  });
  // The right button is the game's: no menu opens over the picture.
  screenBox.addEventListener('contextmenu', (e) => e.preventDefault());

  // The keys' HID usages (the numbers the window's key rules use): those that give the program a
  // text by themselves, and the modifiers, which give nothing.
  const usages = {
    Enter: 40, Escape: 41, Backspace: 42, Tab: 43, Space: 44,
    Insert: 73, Home: 74, PageUp: 75, Delete: 76, End: 77, PageDown: 78,
    ArrowRight: 79, ArrowLeft: 80, ArrowDown: 81, ArrowUp: 82, NumpadEnter: 88,
    Numpad1: 89, Numpad2: 90, Numpad3: 91, Numpad4: 92, Numpad5: 93, Numpad6: 94, Numpad7: 95,
    Numpad8: 96, Numpad9: 97, Numpad0: 98, CapsLock: 57, NumLock: 83, ScrollLock: 71,
    ControlLeft: 224, ShiftLeft: 225, AltLeft: 226, MetaLeft: 227, ControlRight: 228,
    ShiftRight: 229, AltRight: 230, MetaRight: 231,
  };
  for (let i = 1; i <= 12; ++i) usages[`F${i}`] = 57 + i;
  // Keys left to the browser: reload, its own full screen, its tools.
  const browserKeys = new Set(['F5', 'F11', 'F12']);

  window.addEventListener('keydown', (e) => {
    if (e.ctrlKey || e.metaKey || browserKeys.has(e.code)) return;
    startAudio();
    if (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter')) {
      e.preventDefault();
      toggleFullscreen();
      return;
    }
    if (!running) return;
    e.preventDefault();
    push([kKey, usages[e.code] || 0, e.altKey ? 1 : 0, 0, 0]);
    // The character the key types, as the window's text input gives it.
    const cp = e.key.codePointAt(0);
    if (e.key.length === String.fromCodePoint(cp).length && cp >= 0x20 && cp !== 0x7f)
      push([kText, cp, 0, 0, 0]);
  });

  // ---- full screen ----
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else stage.requestFullscreen().catch(() => {});
  }
  document.getElementById('fullscreen').addEventListener('click', (e) => {
    toggleFullscreen();
    e.currentTarget.blur();
  });
  document.addEventListener('fullscreenchange', fit);

  // ---- drawing ----
  let arrow = null;
  let arrowAt = null;
  const test = {
    polls: 0, calm: 0, frames: 0, boardInPlaceMs: null, state: 'loading', status: null,
    line: '', runs: 0, drops: 0,
  };

  function present(rgba) {
    frameImage.data.set(rgba);
    frameContext.putImageData(frameImage, 0, 0);
    ++test.frames;
  }

  function setArrow(rgba, width, height) {
    arrow = new ImageData(new Uint8ClampedArray(rgba.buffer), width, height);
  }

  function pointer(shown, x, y) {
    if (arrowAt) pointerContext.clearRect(arrowAt[0], arrowAt[1], arrow.width, arrow.height);
    arrowAt = null;
    if (!shown || !arrow) return;
    pointerContext.putImageData(arrow, x, y);
    arrowAt = [x, y];
    if (test.boardInPlaceMs === null) test.boardInPlaceMs = performance.now();
  }

  // ---- the program's waits ----
  let running = false;

  function takeEvent() {
    const e = events.shift();
    if (e) test.calm = 0;
    return e;
  }

  function wait(timeoutMs, motionMs, endOnInput, resolve) {
    const now = performance.now();
    if (endOnInput && events.some((e) => e[0] !== kMotion)) {
      resolve();
      return;
    }
    // The test hooks' measure of a program at rest: poll waits in a row with nothing queued and
    // nothing to show (the idle wake's, not a wait for the next frame), since the last event
    // taken or animation frame.
    if (!endOnInput) test.calm = 0;
    else if (events.length === 0 && timeoutMs > kFrameWaitMs) ++test.calm;
    const w = { resolve, endOnInput, motionAt: now + motionMs, motionTimer: null };
    waiter = w;
    w.timer = setTimeout(wake, timeoutMs);
    // A move that came while the program ran shows at the next frame.
    if (endOnInput && events.length > 0)
      w.motionTimer = setTimeout(() => { if (waiter === w) wake(); }, motionMs);
  }

  function polled() {
    ++test.polls;
  }

  // ---- sound: the FM chip runs in an audio worklet, started by the first click or key ----
  // The host's stream time is the context's plus `shiftNs`. While the chip sleeps the context is
  // suspended, and the stream time runs on with the clock; when the next writes come the context
  // resumes, `shiftNs` takes up the time it stood still, and the writes are sent.
  const audio = {
    context: null, node: null, ready: false, started: false, resetPending: true, replies: [],
    shiftNs: 0, sleeping: false, frozenNs: 0, frozenAt: 0, waiting: [], lastReport: null,
    sentAt: -Infinity,
  };

  async function setUpAudio() {
    if (!window.AudioContext || !window.AudioWorkletNode) return;
    try {
      // ?audio-rate=N asks for another sample rate (the tests compare with the headless
      // runner's 44.1 kHz files).
      const options = { latencyHint: 'interactive' };
      if (params.has('audio-rate')) options.sampleRate = Number(params.get('audio-rate'));
      audio.context = new AudioContext(options);
      const [, wasm] = await Promise.all([
        audio.context.audioWorklet.addModule('fm_worklet.js'),
        fetch('fm.wasm').then((r) => r.arrayBuffer()),
      ]);
      audio.node = new AudioWorkletNode(audio.context, 'gambolix-fm', {
        numberOfInputs: 0, outputChannelCount: [1], processorOptions: { wasm },
      });
      audio.node.port.onmessage = (e) => {
        audio.lastReport = e.data;
        if (e.data.kind === 'asleep') sleep();
        else if (audio.replies.length > 0) audio.replies.shift()(e.data);
      };
      audio.node.connect(audio.context.destination);
      audio.ready = true;
    } catch (e) {
      console.warn(`gambolix: no sound (${e.message}); playing silently`);
      audio.node = null;
    }
  }

  // The browser lets sound start only after a click or a key.
  function startAudio() {
    if (!audio.context || audio.started) return;
    audio.context.resume().then(() => { audio.started = true; });
  }

  function contextNs() {
    return audio.context.currentTime * 1e9;
  }

  function sleep() {
    // Writes sent just now may not have reached the worklet when it said it was asleep.
    if (audio.sleeping || audio.waiting.length > 0 || performance.now() - audio.sentAt < 500) return;
    audio.frozenNs = contextNs() + audio.shiftNs;
    audio.frozenAt = performance.now();
    audio.sleeping = true;
    audio.context.suspend();
  }

  function audioNs() {
    if (audio.sleeping) return audio.frozenNs + (performance.now() - audio.frozenAt) * 1e6;
    if (!audio.ready || !audio.started || audio.context.state !== 'running') return -1;
    sendReset();
    return contextNs() + audio.shiftNs;
  }

  // A new run's chip starts as at power-on, before any of its writes.
  function sendReset() {
    if (!audio.resetPending || !audio.node) return;
    audio.node.port.postMessage({ reset: true });
    audio.resetPending = false;
  }

  function post(writes) {
    sendReset();
    for (let i = 0; i < writes.length; i += 3) writes[i] = Math.max(0, writes[i] - audio.shiftNs);
    audio.node.port.postMessage({ writes }, [writes.buffer]);
    audio.sentAt = performance.now();
  }

  function fmSend(writes) {
    if (!audio.node) return;
    if (!audio.sleeping) {
      post(writes);
      return;
    }
    audio.waiting.push(writes);
    if (audio.waiting.length > 1) return;
    audio.context.resume().then(() => {
      audio.shiftNs = audioNs() - contextNs();
      audio.sleeping = false;
      for (const w of audio.waiting) post(w);
      audio.waiting = [];
    });
  }

  function fmReset() {
    audio.resetPending = true;
  }

  // The worklet's report; while it sleeps, the one it sent as it fell asleep.
  function askWorklet(message) {
    if (!audio.node) return Promise.resolve(null);
    if (audio.sleeping) return Promise.resolve(audio.lastReport);
    return new Promise((resolve) => {
      audio.replies.push(resolve);
      audio.node.port.postMessage(message);
    });
  }

  // ---- data sets dropped on the page ----
  // A dropped set is held to what the program reads of one: by the sizes its zip or the browser
  // gives, before anything is read, and again while it is read. Nothing of it is kept until all
  // of it has passed.
  //  - A picture is two files (picture_file.cpp): NAME.tpc, five numbers, and NAME.PIC, a 7-byte
  //    header and the data of a buffer of at most 16,384 four-byte elements (kMaxPictureElements,
  //    64 KiB). Of a .PIC the program reads the header and 0xFFFF bytes at most; a DOS
  //    end-of-file byte may follow them.
  //  - The data file chessdat.dat (game_data.cpp) is 204 items, twelve texts, 64 shades and 64
  //    pairs of codes, each at most 32,767 characters (ItemReader::kMaxItemChars) and its line end.
  //  - The program names 44 pictures: the two squares; the twelve pieces on either shade, or on
  //    none where the data file gives another (squares.cpp); the side panel's six (side_panel.cpp).
  // Files of any other name are never opened, so they are left out unread.
  const kPictureFileBytes = 7 + 0xFFFF + 1;
  const kDataFileBytes = 204 * (32767 + 2);
  const kSetBytes = kDataFileBytes + 44 * 2 * kPictureFileBytes;
  // A set is 89 files at most; its folder zipped adds the folder and, on a Mac, a resource entry
  // for each file. A thousand leaves room for what else a folder holds and keeps a listing quick.
  const kMaxEntries = 1000;
  // A zip's listing holds 46 bytes an entry, and its name, extra fields and comment: a megabyte
  // is room for a thousand entries with long names.
  const kListingBytes = 1 << 20;

  let setCount = 0;
  let finishing = null;
  let pendingDir = null;
  let dataDir = kBundledData;
  let reading = null;  // the name of the drop being read

  // A drop the page does not take, with the one line that says why.
  class Refusal extends Error {}

  function count(n) {
    return n.toLocaleString('en');
  }

  function sizeText(bytes) {
    if (bytes < 1024) return `${bytes} bytes`;
    let v = bytes / 1024, unit = 0;
    while (v >= 1023.5 && unit < 3) { v /= 1024; ++unit; }
    return `${v < 9.95 ? v.toFixed(1) : Math.round(v)} ${['KiB', 'MiB', 'GiB', 'TiB'][unit]}`;
  }

  // `entries` is a count or, where the page stopped counting, null.
  function tooMany(holder, entries) {
    const most = `the page takes (${count(kMaxEntries)})`;
    return new Refusal(entries === null ? `${holder} holds more entries than ${most}`
      : `${holder} holds ${count(entries)} entries, more than ${most}`);
  }

  function tooLarge(name, size, limit, what) {
    let [a, b] = [sizeText(size), sizeText(limit)];
    if (a === b) [a, b] = [`${count(size)} bytes`, `${count(limit)} bytes`];
    return new Refusal(`${name} is ${a}, larger than ${what} (${b})`);
  }

  // The most the program reads of a file of this name, and what such a file is; null for a name
  // it never opens. The program finds its files by name in any case.
  function limitOf(name) {
    const lower = name.toLowerCase();
    if (lower === 'chessdat.dat') return [kDataFileBytes, 'any data file'];
    if (/\.(pic|tpc)$/.test(lower)) return [kPictureFileBytes, 'any picture file'];
    return null;
  }

  // A path's last name (zips made on Windows may put backslashes between their folders).
  function baseName(path) {
    return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
  }

  // The zip's checksum, CRC-32.
  const crcTable = Int32Array.from({ length: 256 }, (_, n) => {
    for (let k = 0; k < 8; ++k) n = n & 1 ? 0xEDB88320 ^ (n >>> 1) : n >>> 1;
    return n;
  });

  function crc32(bytes) {
    let c = -1;
    for (let i = 0; i < bytes.length; ++i) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return (c ^ -1) >>> 0;
  }

  function u16(b, at) {
    return b[at] | b[at + 1] << 8;
  }
  function u32(b, at) {
    return (b[at] | b[at + 1] << 8 | b[at + 2] << 16) + b[at + 3] * 0x1000000;
  }
  function u64(b, at) {
    return u32(b, at) + u32(b, at + 4) * 0x100000000;
  }

  async function bytesOf(blob, from, to) {
    return new Uint8Array(await blob.slice(from, to).arrayBuffer());
  }

  // The entries of a zip, from its listing. The file is read a piece at a time: its end, its
  // listing, and later the entries taken, so a zip of any size costs what is taken of it.
  async function listZip(file) {
    const zip = file.name;
    const broken = (why) => new Refusal(`${zip} is not a whole zip file: ${why}`);
    const tail = await bytesOf(file, Math.max(0, file.size - (22 + 0xFFFF + 20)), file.size);
    let end = -1;
    for (let i = tail.length - 22; i >= 0 && end < 0; --i)
      if (u32(tail, i) === 0x06054b50 && i + 22 + u16(tail, i + 20) <= tail.length) end = i;
    if (end < 0) throw broken('it has no end record');
    let entries = u16(tail, end + 10);
    let size = u32(tail, end + 12);
    let at = u32(tail, end + 16);
    // A zip64 archive keeps its figures in a record of their own, which a locator just before
    // the end record points to.
    if (end >= 20 && u32(tail, end - 20) === 0x07064b50) {
      const from = u64(tail, end - 12);
      const record = from + 56 <= file.size ? await bytesOf(file, from, from + 56) : [];
      if (record.length < 56 || u32(record, 0) !== 0x06064b50)
        throw broken('its zip64 end record is missing');
      entries = u64(record, 32);
      size = u64(record, 40);
      at = u64(record, 48);
    }
    if (entries > kMaxEntries) throw tooMany(zip, entries);
    if (size > kListingBytes)
      throw tooLarge(`${zip}'s listing`, size, kListingBytes, 'the page reads');
    if (at + size > file.size) throw broken('its listing runs past its end');
    const listing = await bytesOf(file, at, at + size);
    const found = [];
    let p = 0;
    for (let n = 1; n <= entries; ++n) {
      const cut = broken(`its listing breaks off at entry ${n}`);
      if (p + 46 > listing.length || u32(listing, p) !== 0x02014b50) throw cut;
      const nameEnd = p + 46 + u16(listing, p + 28);
      const extraEnd = nameEnd + u16(listing, p + 30);
      const next = extraEnd + u16(listing, p + 32);
      if (next > listing.length) throw cut;
      const e = {
        path: new TextDecoder().decode(listing.subarray(p + 46, nameEnd)),
        flags: u16(listing, p + 8), method: u16(listing, p + 10), crc: u32(listing, p + 16),
        packed: u32(listing, p + 20), size: u32(listing, p + 24), local: u32(listing, p + 42),
      };
      // zip64: the figures too large for their fields follow in an extra field, in this order.
      const wide = ['size', 'packed', 'local'].filter((k) => e[k] === 0xFFFFFFFF);
      if (wide.length > 0) {
        const extra = extraField(listing.subarray(nameEnd, extraEnd), 0x0001);
        if (!extra || extra.length < 8 * wide.length) throw broken(`${e.path} has no zip64 sizes`);
        wide.forEach((k, i) => { e[k] = u64(extra, 8 * i); });
      }
      found.push(zipEntry(file, e, broken));
      p = next;
    }
    if (p !== listing.length)
      throw broken(`its listing holds more than the ${count(entries)} entries its end counts`);
    return found;
  }

  function extraField(bytes, id) {
    for (let p = 0; p + 4 <= bytes.length; p += 4 + u16(bytes, p + 2))
      if (u16(bytes, p) === id) return bytes.subarray(p + 4, p + 4 + u16(bytes, p + 2));
    return null;
  }

  // An entry of a zip: stored or deflated, inflated by the browser's own decompressor.
  function zipEntry(file, e, broken) {
    let refusal = null;
    if (e.flags & 1) refusal = `${e.path} is encrypted, which the page cannot read`;
    else if (e.method !== 0 && e.method !== 8)
      refusal = `${e.path} uses a compression the page cannot read (method ${e.method})`;
    else if (e.method === 0 && e.packed !== e.size)
      refusal = broken(`${e.path}'s sizes disagree`).message;
    return {
      path: e.path, size: e.size, folder: /[/\\]$/.test(e.path), refusal,
      read: async () => {
        const head = await bytesOf(file, e.local, e.local + 30);
        if (head.length < 30 || u32(head, 0) !== 0x04034b50)
          throw broken(`${e.path} has no header`);
        const from = e.local + 30 + u16(head, 26) + u16(head, 28);
        if (from + e.packed > file.size) throw broken(`${e.path} runs past its end`);
        const out = new Uint8Array(e.size);
        let got = e.packed;
        if (e.method === 0) out.set(await bytesOf(file, from, from + e.packed));
        else got = await inflate(file, from, e.packed, out, e.path, broken);
        if (got < e.size)
          throw broken(`${e.path} holds ${count(got)} of its ${count(e.size)} bytes`);
        if (crc32(out) !== e.crc) throw broken(`${e.path} does not match its checksum`);
        return out;
      },
    };
  }

  // Inflates `length` bytes of `file` from `from` into `out`, sized as the zip says, and stops
  // as soon as the output would pass it. The browser's decompressor turns each piece written
  // into its output at once, however little is read, so the pieces are cut to the room left:
  // deflate's output is at most 1,032 times its input, and a piece of 1 KiB gives 1 MiB at most.
  async function inflate(file, from, length, out, name, broken) {
    const stream = new DecompressionStream('deflate-raw');
    const writer = stream.writable.getWriter();
    const reader = stream.readable.getReader();
    let got = 0, stopped = false, readError = null;
    const feed = (async () => {
      for (let at = 0; at < length && !stopped;) {
        const block = await bytesOf(file, from + at, from + Math.min(length, at + 65536))
          .catch((e) => { readError = e; throw e; });
        for (let i = 0; i < block.length && !stopped;) {
          const piece = Math.min(65536, Math.max(1024, Math.ceil((out.length - got + 1) / 1032)));
          await writer.write(block.subarray(i, i + piece));
          i += piece;
        }
        at += block.length;
      }
      if (!stopped) await writer.close();
    })().catch((e) => {
      // A file that cannot be read ends the stream, so that the reads below end too.
      writer.abort(e).catch(() => {});
    });
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        if (got + value.length > out.length) {
          stopped = true;
          reader.cancel().catch(() => {});
          throw new Refusal(`${name} inflates to more than its zip says (${sizeText(out.length)})`);
        }
        out.set(value, got);
        got += value.length;
      }
    } catch (e) {
      await feed;
      if (e instanceof Refusal) throw e;
      if (readError) throw readError;
      throw broken(`${name}'s compressed data is broken`);
    }
    await feed;
    return got;
  }

  function looseEntry(file, path) {
    return {
      path, size: file.size, folder: false, refusal: null,
      read: async () => {
        const bytes = new Uint8Array(await file.arrayBuffer());
        if (bytes.length !== file.size) throw new Refusal(`${path} changed while it was read`);
        return bytes;
      },
    };
  }

  // A dropped folder's entries, its folders' included, up to one past the most the page takes.
  async function listFolder(folder, path, found, say) {
    const top = path.split('/')[0];
    const reader = folder.createReader();
    for (;;) {
      const batch = await new Promise((ok, fail) => reader.readEntries(ok, fail));
      if (batch.length === 0) return;
      for (const entry of batch) {
        if (found.length > kMaxEntries) return;
        const at = `${path}/${entry.name}`;
        if (entry.isDirectory) {
          found.push({ path: `${at}/`, folder: true });
          await listFolder(entry, at, found, say);
        } else if (entry.isFile) {
          found.push(looseEntry(await new Promise((ok, fail) => entry.file(ok, fail)), at));
        }
      }
      say(`Reading ${top}: ${count(found.length)} entries found`);
    }
  }

  // What was dropped, as the browser hands it over during the drop: folders and files as
  // entries, or loose files.
  function dropped(transfer) {
    const entries = [...(transfer.items || [])]
      .map((i) => i.webkitGetAsEntry && i.webkitGetAsEntry()).filter((e) => e);
    const files = [...transfer.files];
    const one = entries.length === 1 ? entries[0].name : files.length === 1 ? files[0].name : null;
    return { entries, files, name: one };
  }

  // The entries of a drop: a zip's when a zip was dropped alone, else the files and the files
  // of the folders.
  async function listDrop({ entries, files, name }, say) {
    const folder = entries.length === 1 && entries[0].isDirectory;
    if (name !== null && /\.zip$/i.test(name) && !folder) {
      say(`Reading ${name}`);
      return listZip(files[0]);
    }
    const found = [];
    if (entries.length === 0) {
      files.slice(0, kMaxEntries + 1).forEach((f) => found.push(looseEntry(f, f.name)));
    }
    for (const entry of entries) {
      if (found.length > kMaxEntries) break;
      if (entry.isDirectory) {
        found.push({ path: `${entry.name}/`, folder: true });
        await listFolder(entry, entry.name, found, say);
      } else {
        found.push(looseEntry(await new Promise((ok, fail) => entry.file(ok, fail)), entry.name));
      }
    }
    if (found.length > kMaxEntries) throw tooMany(name ?? 'The drop', null);
    return found;
  }

  // The files the program would read, each held to what it reads of such a file, before any is
  // read; the others are left out.
  function choose(what, listed) {
    const What = what === 'the drop' ? 'The drop' : what;
    const taken = [];
    const paths = new Map();
    let total = 0;
    for (const entry of listed) {
      if (entry.folder || entry.path.startsWith('__MACOSX/')) continue;
      const base = baseName(entry.path);
      if (base === '') throw new Refusal(`${What} holds an entry with no name`);
      if (base === '.' || base === '..' || base.includes('\0'))
        throw new Refusal(`${What} holds ${JSON.stringify(entry.path)}, which is not a file name`);
      const limit = limitOf(base);
      if (!limit) continue;
      if (paths.has(base))
        throw new Refusal(`${What} holds ${base} twice (${paths.get(base)} and ${entry.path})`);
      paths.set(base, entry.path);
      if (entry.refusal) throw new Refusal(entry.refusal);
      if (entry.size > limit[0]) throw tooLarge(entry.path, entry.size, ...limit);
      total += entry.size;
      taken.push({ ...entry, base });
    }
    if (taken.length === 0) {
      const kinds = 'chessdat.dat, .PIC and .tpc files';
      throw new Refusal(listed.length === 1 && listed[0].path === what
        ? `${what} is not a file the game reads (${kinds})`
        : `${What} holds no file the game reads (${kinds})`);
    }
    if (total > kSetBytes) {
      throw new Refusal(`${What} holds ${sizeText(total)} of pictures and data, ` +
                        `more than any data set (${sizeText(kSetBytes)})`);
    }
    return taken;
  }

  // The files of a drop as [name, bytes] pairs, and how many were left out, with each step
  // told to `say`.
  async function readDrop(drop, say) {
    const listed = await listDrop(drop, say);
    const what = drop.name ?? 'the drop';
    const taken = choose(what, listed);
    const files = [];
    for (const entry of taken) {
      say(`Reading ${what}: ${files.length} of ${taken.length} files`);
      try {
        files.push([entry.base, await entry.read()]);
      } catch (e) {
        if (e instanceof Refusal) throw e;
        throw new Refusal(`${entry.path} could not be read (${e.message})`);
      }
    }
    const others = listed.filter((e) => !e.folder && !e.path.startsWith('__MACOSX/'));
    return { files, left: others.length - files.length };
  }

  // A new run plays with the files, as if they were the folder --data names.
  function useSet({ files, left }) {
    const dir = `/sets/${++setCount}`;
    try {
      FS.mkdirTree(dir);
      for (const [name, bytes] of files) FS.writeFile(`${dir}/${name}`, bytes, { canOwn: true });
    } catch (e) {
      forget(dir);
      throw new Refusal(`The page could not keep the set: ${e.message}`);
    }
    statusText.textContent = `Playing with the ${files.length} files dropped on the page` +
      (left > 0 ? ` (${left} left out, which the game does not read).` : '.');
    if (finishing) {
      finishing(dir);
    } else if (pendingDir) {
      // The run has not yet ended for the set dropped before: it ends for this one instead.
      forget(pendingDir);
      pendingDir = dir;
    } else {
      pendingDir = dir;
      push([kNewRun, 0, 0, 0, 0]);
    }
  }

  function forget(dir) {
    try {
      for (const name of FS.readdir(dir))
        if (name !== '.' && name !== '..') FS.unlink(`${dir}/${name}`);
      FS.rmdir(dir);
    } catch (e) {
      console.warn(`gambolix: ${dir} could not be freed (${e.message})`);
    }
  }

  // The run about to begin plays with `dir`; a dropped set played before is let go, its run
  // having ended.
  function take(dir) {
    if (dataDir !== dir && dataDir !== kBundledData) forget(dataDir);
    dataDir = dir;
  }

  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    if (!Module.calledRun) return;
    const drop = dropped(e.dataTransfer);
    if (reading !== null) {
      statusText.textContent = `Still reading ${reading}: drop the next set once it is taken.`;
      return;
    }
    reading = drop.name ?? 'the last drop';
    const say = (line) => { statusText.textContent = `${line}…`; };
    readDrop(drop, say).then(useSet).catch((error) => {
      statusText.textContent = error instanceof Refusal ? error.message
        : `Nothing dropped could be read: ${error.message}`;
    }).finally(() => {
      reading = null;
      ++test.drops;
    });
  });

  // ---- the end of a run ----
  function finish(how, line) {
    running = false;
    events.length = 0;
    const kLeft = 0, kReplaced = 3;
    if (how === kReplaced) {
      take(pendingDir ?? dataDir);
      pendingDir = null;
      return Promise.resolve(begin(dataDir));
    }
    // A set dropped just as the run ended is the one the next run plays.
    if (pendingDir) {
      take(pendingDir);
      pendingDir = null;
    }
    test.state = how === kLeft ? 'ended' : 'failed';
    test.status = how === kLeft ? 0 : 1;
    test.line = line;
    // After Esc a box over the picture; a report stays on the picture, its line below it.
    if (how === kLeft) {
      endedText.textContent = 'The game has ended.';
      endedBox.hidden = false;
      againButton.focus();
    } else {
      statusText.textContent = line;
      againAfterReport.hidden = false;
      againAfterReport.focus();
    }
    return new Promise((resolve) => {
      finishing = (dir) => {
        finishing = null;
        if (dir) take(dir);
        resolve(begin(dataDir));
      };
    });
  }
  for (const button of [againButton, againAfterReport])
    button.addEventListener('click', () => {
      if (!againAfterReport.hidden) statusText.textContent = '';
      if (finishing) finishing(null);
    });

  // A run begins: the page takes input again.
  function begin(dir) {
    endedBox.hidden = true;
    againAfterReport.hidden = true;
    running = true;
    test.state = 'running';
    test.status = null;
    test.line = '';
    ++test.runs;
    frameCanvas.focus();
    return dir;
  }

  const hooks = {
    test,
    frame: () => Array.from(frameContext.getImageData(0, 0, kWidth, kHeight).data),
    queued: () => events.length,
    sound: () => askWorklet({ history: true }),
    audioState: () => (audio.context ? audio.context.state : 'none'),
  };

  setUpAudio();
  window.Module = {
    arguments: [],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    preRun: [() => { begin(kBundledData); statusText.textContent = ''; }],
  };
  window.gambolix = hooks;

  return {
    takeEvent, wait, polled, present, setArrow, pointer, audioNs, fmSend, fmReset, finish,
  };
})();
