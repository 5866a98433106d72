// The help: the window's help, as text (made from the window's own lines when the page is
// built), with the page's own controls. Shown by itself at the first visit; F1 or "?" shows it
// again, at its top with its title focused (the title's autofocus: the dialog's one control,
// Close, is at its end, a Tab away); any key, a click or a tap puts it away, and goes no
// further. The host hears of it, so that a pad's press puts it away too, and LB shows it.
import { kHelp } from 'page-constants';
import { push } from './events.js';
import { $, helpDialog, running } from './page.js';
import { store } from './storage.js';

export function showHelp(open) {
  if (open === helpDialog.open) return;
  if (open) {
    helpDialog.showModal();
    helpDialog.scrollTop = 0;
    store('seen-help', 'The help was shown once; F1 or ? shows it again.');
  } else {
    helpDialog.close();
  }
}
helpDialog.addEventListener('close', () => {
  if (running) push([kHelp, 0]);
});
// showModal puts it in the top layer: the host hears when it opens, whoever opened it.
new MutationObserver(() => { if (helpDialog.open && running) push([kHelp, 1]); })
  .observe(helpDialog, { attributes: true, attributeFilter: ['open'] });
helpDialog.addEventListener('click', () => showHelp(false));
$('help-button').addEventListener('click', () => showHelp(true));
// The page opened it already at the first visit; it is remembered as seen.
if (helpDialog.open) store('seen-help', 'The help was shown once; F1 or ? shows it again.');
