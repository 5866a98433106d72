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
    line: '', runs: 0,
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
  let setCount = 0;
  let finishing = null;
  let pendingDir = null;

  function baseName(name) {
    return name.slice(name.lastIndexOf('/') + 1);
  }

  // The files of a zip archive: stored or deflated entries, read with the browser's own
  // decompressor; folders inside it are flattened.
  async function unzip(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    let end = -1;
    for (let i = bytes.length - 22; i >= Math.max(0, bytes.length - 22 - 65535); --i) {
      if (view.getUint32(i, true) === 0x06054b50) { end = i; break; }
    }
    if (end < 0) throw new Error('not a zip archive');
    const count = view.getUint16(end + 10, true);
    let at = view.getUint32(end + 16, true);
    const files = [];
    for (let n = 0; n < count; ++n) {
      if (view.getUint32(at, true) !== 0x02014b50) throw new Error('a broken zip archive');
      const method = view.getUint16(at + 10, true);
      const size = view.getUint32(at + 20, true);
      const nameLength = view.getUint16(at + 28, true);
      const skip = nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
      const local = view.getUint32(at + 42, true);
      const name = new TextDecoder().decode(bytes.subarray(at + 46, at + 46 + nameLength));
      at += 46 + skip;
      if (name.endsWith('/') || name.startsWith('__MACOSX/')) continue;
      const start = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
      const data = bytes.subarray(start, start + size);
      let content;
      if (method === 0) {
        content = data;
      } else if (method === 8) {
        const stream = new Blob([data]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
        content = new Uint8Array(await new Response(stream).arrayBuffer());
      } else {
        throw new Error(`${name}: a compression the page cannot read`);
      }
      files.push([baseName(name), content]);
    }
    return files;
  }

  async function readEntry(entry) {
    if (entry.isFile) {
      const file = await new Promise((ok, fail) => entry.file(ok, fail));
      return [[file.name, new Uint8Array(await file.arrayBuffer())]];
    }
    const reader = entry.createReader();
    const files = [];
    for (;;) {
      const batch = await new Promise((ok, fail) => reader.readEntries(ok, fail));
      if (batch.length === 0) return files;
      for (const e of batch) if (e.isFile) files.push(...await readEntry(e));
    }
  }

  // The dropped things as [name, bytes] pairs: a folder's files, a zip's, or loose files.
  async function droppedFiles(dataTransfer) {
    const entries = [...(dataTransfer.items || [])]
      .map((i) => i.webkitGetAsEntry && i.webkitGetAsEntry()).filter((e) => e);
    let files = [];
    if (entries.length > 0) {
      for (const e of entries) files.push(...await readEntry(e));
    } else {
      for (const f of dataTransfer.files) files.push([f.name, new Uint8Array(await f.arrayBuffer())]);
    }
    if (files.length === 1 && /\.zip$/i.test(files[0][0])) files = await unzip(files[0][1]);
    return files;
  }

  // A new run plays with the files, as if they were the folder --data names.
  async function useSet(files) {
    const dir = `/sets/${++setCount}`;
    FS.mkdirTree(dir);
    for (const [name, bytes] of files) FS.writeFile(`${dir}/${name}`, bytes);
    statusText.textContent = `Playing with the ${files.length} files dropped on the page.`;
    if (finishing) {
      finishing(dir);
    } else {
      pendingDir = dir;
      push([kNewRun, 0, 0, 0, 0]);
    }
  }

  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    if (!Module.calledRun) return;
    droppedFiles(e.dataTransfer).then(useSet).catch((error) => {
      statusText.textContent = `Nothing dropped could be read: ${error.message}`;
    });
  });

  // ---- the end of a run ----
  let dataDir = kBundledData;

  function finish(how, line) {
    running = false;
    events.length = 0;
    const kLeft = 0, kReplaced = 3;
    if (how === kReplaced) {
      const dir = pendingDir;
      pendingDir = null;
      dataDir = dir;
      return Promise.resolve(begin(dir));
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
        if (dir) dataDir = dir;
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
    useSet,
  };

  // ---- a room: its client (room.js) is loaded only when the address names one ----
  const kRoom = 7;
  const roomAsked = new URLSearchParams(location.hash.slice(1));
  const roomJoined = roomAsked.has('room') || roomAsked.has('watch')
    ? import('./room.js')
      .then((room) => room.join(roomAsked, {
        wake: () => push([kRoom, 0, 0, 0, 0]),
        say: (text) => { statusText.textContent = text; },
      }))
      .catch((error) => {
        statusText.textContent = `The room could not be joined: ${error.message}`;
        return false;
      })
    : Promise.resolve(false);
  document.getElementById('join').addEventListener('click', () => {
    const code = prompt("The room's code:");
    if (!code) return;
    location.hash = `room=${encodeURIComponent(code)}`;
    location.reload();
  });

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
    roomReady: () => roomJoined,
  };
})();
