// A feedback page of the kit's (--feedback), the one section a student gets
// back, in a real browser, opened from disk: that program alone, its verdict
// first, a hidden group's cases in words alone, nothing run or fetched, a
// phone's width, axe-core, and print.
//   node feedback-test.mjs chromium|firefox-esr|webkit BROWSER PAGE SCREENSHOT [MINIBROWSER]
// PAGE is made by the kit on kit-fixtures' columns_from_zero.py with --hide
// reading. For webkit, BROWSER is WebKitWebDriver and MINIBROWSER WebKitGTK's
// MiniBrowser, on a display (xvfb-run).
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { launch, openInert } from './browsers.mjs';

const [name, executable, page, screenshot, miniBrowser] = process.argv.slice(2);
const url = pathToFileURL(page).href;
const devtools = name !== 'webkit';
const needsChromium = { skip: name !== 'chromium' && "emulated media are Chromium's DevTools" };
let browser;

before(async () => {
  browser = await launch(name, executable, { miniBrowser });
});
after(async () => {
  await browser?.close();
});

// A new tab with the page, inert (browsers.mjs).
const open = (t) => openInert(browser, url, t, { devtools });

test('one program alone: its verdict and score first, then what to fix first, turn by turn', async (t) => {
  const tab = await open(t);
  const seen = await tab.evaluate(() => ({
    sections: document.querySelectorAll('section').length,
    heading: document.querySelector('h1').textContent,
    first: document.querySelector('main h2').textContent,
    fix: document.querySelector('main h3').textContent,
    text: document.querySelector('main').textContent,
    links: document.links.length,
    scripts: document.scripts.length,
    hidden: [...document.querySelectorAll('article.case')]
      .filter((article) => article.querySelector('h3').textContent.includes('(reading)'))
      .map((article) => article.querySelectorAll('pre').length),
  }));
  assert.equal(seen.sections, 1);
  assert.match(seen.heading, /feedback on columns_from_zero\.py$/);
  assert.match(seen.first, /^Failed\. Score: [\d.]+ of 100\.$/);
  assert.equal(seen.fix, 'Fix this first');
  assert.match(seen.text, /columns counted from 0/);
  assert.deepEqual([seen.links, seen.scripts], [0, 0]);
  assert.ok(seen.hidden.every((pre) => pre === 0), 'a hidden case shows its bytes');
  await tab.screenshot({ path: screenshot });
});

test("a phone's width: nothing wider than the screen", needsChromium, async (t) => {
  const tab = await open(t);
  await tab.setViewport({ width: 390, height: 844 });
  const widths = await tab.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
  assert.ok(widths[0] <= widths[1], `the page is ${widths[0]} px wide on a screen of ${widths[1]}`);
});

test('axe-core finds nothing', async (t) => {
  const axe = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
  const tab = await open(t);
  await tab.evaluate(axe);
  const violations = await tab.evaluate(async () =>
    (await window.axe.run()).violations.map((found) => `${found.id}: ${found.nodes.map((node) => node.target)}`),
  );
  assert.deepEqual(violations, []);
});

test('print: the page starts at once, the first case of each slip printed whole', needsChromium, async (t) => {
  const tab = await open(t);
  await tab.emulateMediaType('print');
  const printed = await tab.evaluate(() => ({
    section: getComputedStyle(document.querySelector('section')).breakBefore,
    hidden: [...document.querySelectorAll('article.case:not(.more), article.case:not(.more) .slip')].filter(
      (element) => !element.getClientRects().length,
    ).length,
  }));
  assert.equal(printed.section, 'auto', 'a page break before the one section: a page with its heading alone');
  assert.equal(printed.hidden, 0, 'parts of the cases are not printed');
});
