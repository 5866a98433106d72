// The sound: the FM chip runs in an audio worklet (fm_worklet.js), started by the first click
// or key; muted, and heard again; its volume.
import { $, params } from './page.js';
import { store, stored } from './storage.js';

const soundButton = $('sound');
// The host's stream time is the context's plus `shiftNs`. While the chip sleeps the context is
// suspended, and the stream time runs on with the clock; when the next writes come the context
// resumes, `shiftNs` takes up the time it stood still, and the writes are sent.
export const audio = {
  context: null, node: null, ready: false, started: false, resetPending: true, replies: [],
  shiftNs: 0, sleeping: false, frozenNs: 0, frozenAt: 0, waiting: [], lastReport: null,
  sentAt: -Infinity, gain: null, starting: false,
};
// Muted, the chip plays on, unheard; the browser remembers the choice.
let muted = stored('sound') === 'off';
// The volume, as the window's: a percent of the chip's own level in steps of 10, which the
// synthesizer applies (100, the chip as it is, is kept as no setting).
const volumeInput = $('volume');
let volume = volumeOf(stored('volume'));
function volumeOf(text) {
  const n = text === null ? NaN : Number(text);
  return Number.isFinite(n) ? Math.min(100, Math.max(0, Math.round(n / 10) * 10)) : 100;
}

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
      numberOfInputs: 0, outputChannelCount: [1], processorOptions: { wasm, volume },
    });
    audio.node.port.onmessage = (e) => {
      audio.lastReport = e.data;
      if (e.data.kind === 'asleep') sleep();
      else if (audio.replies.length > 0) audio.replies.shift()(e.data);
    };
    audio.gain = audio.context.createGain();
    audio.gain.gain.value = muted ? 0 : 1;
    audio.node.connect(audio.gain).connect(audio.context.destination);
    audio.ready = true;
  } catch (e) {
    console.warn(`gambolix: no sound (${e.message}); playing silently`);
    audio.node = null;
  }
}

// The browser lets sound start only after a click, a touch or a key: the audio context is made
// then (made at the load, it would cost the page's start a moment for nothing), and started.
export function startAudio() {
  if (audio.started || audio.starting) return;
  audio.starting = true;
  (audio.context ? Promise.resolve() : setUpAudio())
    .then(() => audio.context && audio.context.resume().then(() => { audio.started = true; }))
    .finally(() => { audio.starting = false; });
}

function showSound() {
  soundButton.setAttribute('aria-pressed', String(muted));
  $('muted-state').hidden = !muted;
  if (audio.gain) audio.gain.gain.value = muted ? 0 : 1;
  volumeInput.value = String(volume);
  volumeInput.setAttribute('aria-valuetext', `${volume}%`);
  $('volume-level').textContent = `${volume}%`;
}
function setMuted(on) {
  muted = on;
  store('sound', muted ? 'off' : null);
}
soundButton.addEventListener('click', () => {
  setMuted(!muted);
  showSound();
});
// A change of the level reaches the chip at once, and unmutes, as the window's F10 and F11 do.
volumeInput.addEventListener('input', () => {
  volume = volumeOf(volumeInput.value);
  store('volume', volume === 100 ? null : String(volume));
  if (muted) setMuted(false);
  if (audio.node) audio.node.port.postMessage({ volume });
  showSound();
});
showSound();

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

export function audioNs() {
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

export function fmSend(writes) {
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

export function fmReset() {
  audio.resetPending = true;
}

// The worklet's report; while it sleeps, the one it sent as it fell asleep.
export function askWorklet(message) {
  if (!audio.node) return Promise.resolve(null);
  if (audio.sleeping) return Promise.resolve(audio.lastReport);
  return new Promise((resolve) => {
    audio.replies.push(resolve);
    audio.node.port.postMessage(message);
  });
}
