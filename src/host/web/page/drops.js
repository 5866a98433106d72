// Data sets dropped on the page or opened with its file chooser ("Open a set": a folder, a zip,
// or loose files): read (data_set.js), put into the module's files, and played by the next run.
// Both come through takeSet, with the same reading and the same refusals.
import { chosen, dropped, readDrop, Refusal } from './data_set.js';
import { $, statusText, test } from './page.js';
import { askNext, forget, kNextSet } from './runs.js';

let setCount = 0;
let reading = null;  // the name of the set being read

// A new run plays with the files, as if they were the folder --data names.
function useSet({ files, left }, how) {
  const dir = `/sets/${++setCount}`;
  try {
    FS.mkdirTree(dir);
    for (const [name, bytes] of files) FS.writeFile(`${dir}/${name}`, bytes, { canOwn: true });
  } catch (e) {
    forget(dir);
    throw new Refusal(`The page could not keep the set: ${e.message}`);
  }
  statusText.textContent = `Playing with the ${files.length} files ${how}` +
    (left > 0 ? ` (${left} left out, which the game does not read).` : '.');
  askNext({ kind: kNextSet, path: dir });
}

// Reads a set dropped or chosen (`how` says which, as the status line puts it) and plays it;
// a set the page does not take is refused in one line, and the set in play goes on.
function takeSet(set, how, next) {
  if (reading !== null) {
    statusText.textContent = `Still reading ${reading}: ${next} the next set once it is taken.`;
    return;
  }
  reading = set.name ?? set.unnamed;
  const say = (line) => { statusText.textContent = `${line}…`; };
  readDrop(set, say).then((read) => useSet(read, how)).catch((error) => {
    statusText.textContent = error instanceof Refusal ? error.message
      : `Nothing ${how} could be read: ${error.message}`;
  }).finally(() => {
    reading = null;
    ++test.drops;
  });
}

document.addEventListener('dragover', (e) => e.preventDefault());
document.addEventListener('drop', (e) => {
  e.preventDefault();
  if (!Module.calledRun) return;
  takeSet(dropped(e.dataTransfer), 'dropped on the page', 'drop');
});

// ---- Open a set ----
// A choice between a folder and a zip or files, since a file chooser takes one or the other:
// each button hands its click on to a file input, which the browser opens only from a click.
const chooser = $('set-chooser');
const inputs = { 'set-folder': $('set-folder-file'), 'set-files': $('set-file') };
$('open-set').addEventListener('click', () => chooser.showModal());
for (const [button, input] of Object.entries(inputs)) {
  $(button).addEventListener('click', () => {
    chooser.close();
    input.click();
  });
  input.addEventListener('change', () => {
    const set = chosen(input.files);
    input.value = '';
    if (Module.calledRun) takeSet(set, 'opened', 'open');
  });
}
$('set-cancel').addEventListener('click', () => chooser.close());
// A click beside the box, on the backdrop, puts it away.
chooser.addEventListener('click', (e) => {
  const r = chooser.getBoundingClientRect();
  if (e.target === chooser && (e.clientX < r.left || e.clientX >= r.right ||
                               e.clientY < r.top || e.clientY >= r.bottom)) chooser.close();
});
