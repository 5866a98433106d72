// Pictures of the page in Debian's Chromium, a game under way, into the folder GX_SHOTS names:
// web.png (a 1280x800 window, the README's), web-phone.png (a phone upright, the README's),
// web-phone-side.png (on its side), web-1920x1080.png, and web-help.png (the help open on that
// screen). Made by scripts/screenshots.sh.
'use strict';

const path = require('path');
const lib = require('./lib.cjs');

const out = process.env.GX_SHOTS;
const touch = { hasTouch: true, isMobile: true };
const shots = [
  { name: 'web.png', options: { viewport: { width: 1280, height: 800 } } },
  { name: 'web-phone.png', options: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, ...touch } },
  { name: 'web-phone-side.png', options: { viewport: { width: 844, height: 390 }, deviceScaleFactor: 2, ...touch } },
  { name: 'web-1920x1080.png', options: { viewport: { width: 1920, height: 1080 } } },
  { name: 'web-help.png', options: { viewport: { width: 1920, height: 1080 } }, help: true },
];
// e2-e4, e7-e5, the knight g1-f3, then a rook refused.
const game = `
move 442 150
click left
move 442 110
click right
move 442 50
click left
move 442 90
click right
move 522 170
click left
move 482 130
click right
move 282 170
click left
move 282 130
click right
move 300 60
`;

(async () => {
  const server = await lib.serve(process.env.GX_SITE);
  const browser = await lib.launch();
  try {
    for (const shot of shots) {
      const page = await lib.openGame(browser, server.url, shot.options);
      await lib.settle(page);
      await lib.playScript(page, game);
      if (shot.help) await page.keyboard.press('F1');
      await page.screenshot({ path: path.join(out, shot.name) });
      await page.close();
      console.log(path.join(out, shot.name));
    }
  } finally {
    await browser.close();
    server.close();
  }
})();
