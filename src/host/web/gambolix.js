// The page around the program: the canvas and its fit to the screen, the pointers (mouse, pen,
// touch), keys and gamepads queued for the web host, which puts them through the window's input
// rules; the audio context and its worklet, full screen, the help, undo and redo, the journal kept
// in the browser's storage, saved and opened, data sets dropped on the page or opened, the state
// after a run has ended, and the service worker that lets the page play offline. Each is a
// module of page/, bundled into one script with this one (scripts/web.sh). Loaded before the
// Emscripten module (game.js), which reaches it through Gx (web_host.js, room_bridge.js); the
// tests through window.gambolix.
import { audioNs, audio, askWorklet, fmReset, fmSend } from './page/sound.js';
import { polled, queued, takeEvent, wait } from './page/events.js';
import { arrowAt, fitted, frameContext, pointer, present, setArrow } from './page/picture.js';
import { begin, canEdit, finish, kNextAgain, showEdits } from './page/runs.js';
import { showHelp } from './page/help.js';
import {
  journalAppend, journalBegin, journalFile, journalMark, journalStart, journalText, keptJournal,
  keptPrepare, keptRefused, keptTaken, takingUp,
} from './page/journal.js';
import { $, keyboardPointer, keyboardPointerKept, kHeight, kWidth, notice, statusText, test }
  from './page/page.js';
import { roomJoined } from './page/rooms.js';
// The parts that only listen to the page.
import './page/pointers.js';
import './page/keys.js';
import './page/pads.js';
import './page/drops.js';
import './page/journal_file.js';

const hooks = {
  test,
  frame: () => Array.from(frameContext.getImageData(0, 0, kWidth, kHeight).data),
  queued,
  sound: () => askWorklet({ history: true }),
  audioState: () => (audio.context ? audio.context.state : 'none'),
  fit: () => ({ ...fitted }),
  journal: journalText,
  edits: () => [...canEdit],
  pointer: () => (arrowAt ? [...arrowAt] : null),
};

window.Module = {
  arguments: [],
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  preRun: [() => {
    begin({ kind: kNextAgain, path: '' });
    statusText.textContent = '';
  }],
  // The program starts in a task of its own, after the module's set-up, so that neither holds
  // the page up long.
  noInitialRun: true,
  onRuntimeInitialized: () => {
    for (const id of ['save', 'open', 'open-set']) $(id).disabled = false;
    keptPrepare()
      .catch((e) => console.warn(`gambolix: the kept game could not be read (${e.message})`))
      .finally(() => setTimeout(() => callMain([])));
  },
  // The module stopped while it took up the kept game: the page starts again without it.
  onAbort: () => {
    if (!takingUp) return;
    keptRefused(takingUp, 'the page stopped while it took it up', false);
    location.reload();
  },
};
window.gambolix = hooks;

window.Gx = {
  takeEvent, wait, polled, present, setArrow, pointer, audioNs, fmSend, fmReset, finish,
  showHelp, keyboardPointer, keyboardPointerKept, edits: showEdits,
  notice, journalStart, journalAppend, journalMark, journalBegin, journalFile, keptJournal,
  keptTaken,
  roomReady: () => roomJoined,
};
