// The FM chip on the audio thread: the synthesizer module (fm.wasm, built from fm_worklet.cpp)
// renders each quantum, taking the register writes the page sends at their stream times. A
// write's stamp is in the audio context's time; the synthesizer counts its own samples from
// `baseFrame`, the context frame at which it began.
//
// The volume is the synthesizer's, as in the window: 100% is the chip's own level.
//
// While the chip has been exactly silent for a second with nothing queued, rendering sleeps: the
// quanta pass as silence and `baseFrame` moves with them, so that the next write still lands at
// its time. The page is told, and suspends the whole audio context until the next write. The
// silence is the chip's own: at a volume of 0 it still plays, unheard, and sleeps as it would.
'use strict';

const kHistorySeconds = 2;

class FmProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const module = new WebAssembly.Module(options.processorOptions.wasm);
    const imports = { wasi_snapshot_preview1: { proc_exit: () => {} } };
    this.fm = new WebAssembly.Instance(module, imports).exports;
    this.fm._initialize();
    this.fm.gx_fm_volume(options.processorOptions.volume ?? 100);
    // The last seconds of output, for the page's test hook.
    this.history = new Float32Array(sampleRate * kHistorySeconds);
    this.historyAt = 0;
    this.reset();
    this.port.onmessage = (e) => this.message(e.data);
  }

  reset() {
    this.fm.gx_fm_reset(sampleRate);
    this.baseFrame = currentFrame;
    this.sinceWrite = 0;
    this.asleep = false;
  }

  message(m) {
    if (m.reset) this.reset();
    if (m.volume !== undefined) this.fm.gx_fm_volume(m.volume);
    if (m.writes) {
      const w = m.writes;
      const baseNs = this.baseFrame * 1e9 / sampleRate;
      for (let i = 0; i + 2 < w.length; i += 3) this.fm.gx_fm_write(w[i] - baseNs, w[i + 1], w[i + 2]);
      this.asleep = false;
      this.sinceWrite = 0;
    }
    if (m.history) this.report('history');
  }

  // The last seconds of output and the writes taken, for the page: asked for, or told when
  // the chip falls asleep (the page then suspends the audio context).
  report(kind) {
    const h = new Float32Array(this.history.length);
    h.set(this.history.subarray(this.historyAt));
    h.set(this.history.subarray(0, this.historyAt), this.history.length - this.historyAt);
    this.port.postMessage({
      kind, samples: h, sampleRate, writes: this.fm.gx_fm_writes(), asleep: this.asleep,
    }, [h.buffer]);
  }

  keep(block) {
    const room = this.history.length - this.historyAt;
    if (block.length <= room) {
      this.history.set(block, this.historyAt);
    } else {
      this.history.set(block.subarray(0, room), this.historyAt);
      this.history.set(block.subarray(room), 0);
    }
    this.historyAt = (this.historyAt + block.length) % this.history.length;
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    if (this.asleep) {
      this.baseFrame += out.length;
      out.fill(0);
      this.keep(out);
      return true;
    }
    const at = this.fm.gx_fm_render(out.length);
    out.set(new Float32Array(this.fm.memory.buffer, at, out.length));
    this.keep(out);
    this.sinceWrite += out.length;
    if (this.sinceWrite >= sampleRate && this.fm.gx_fm_quiet_for(1000)) {
      this.asleep = true;
      this.report('asleep');
    }
    return true;
  }
}

registerProcessor('gambolix-fm', FmProcessor);
