// The kit's class report (--html) in a real browser, opened from disk: the
// grid, a failed case's details through its cell's link, a program's markup
// kept inert, axe-core, and print.
//   node report-test.mjs chromium|firefox-esr|webkit BROWSER REPORT SCREENSHOT [MINIBROWSER]
// REPORT is made by the kit on kit-fixtures' solution.py, columns_from_zero.py
// and writes_markup.py, in that order. For webkit, BROWSER is WebKitWebDriver
// and MINIBROWSER WebKitGTK's MiniBrowser, on a display (xvfb-run).
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { launch, openInert } from './browsers.mjs';

const [name, executable, report, screenshot, miniBrowser] = process.argv.slice(2);
const url = pathToFileURL(report).href;
const chromium = name === 'chromium';
const devtools = name !== 'webkit';
const needsDevtools = { skip: !devtools && 'WebDriver classic has no init scripts, dialogs or DevTools' };
const needsChromium = { skip: !chromium && "emulated media are Chromium's DevTools" };
let browser;

before(async () => {
  browser = await launch(name, executable, { miniBrowser });
});
after(async () => {
  await browser?.close();
});

// A new tab with the page, inert (browsers.mjs).
const open = (t) => openInert(browser, url, t, { devtools });

// The grid's rows: each program's name, its verdict, and its cases' cells'
// classes and links.
const grid = (tab) =>
  tab.evaluate(() =>
    [...document.querySelectorAll('table.grid tbody tr')].map((row) => ({
      program: row.querySelector('th').textContent,
      verdict: row.querySelector('td.verdict').textContent,
      cells: [...row.querySelectorAll('td[class]:not(.verdict)')].map((cell) => ({
        kind: cell.className,
        href: cell.querySelector('a')?.getAttribute('href') ?? null,
        text: cell.textContent,
      })),
    })),
  );

test('the grid: a row a program with its verdict, every case a cell, passed or failed by a symbol too', async (t) => {
  const tab = await open(t);
  const rows = await grid(tab);
  assert.deepEqual(
    rows.map((row) => row.program.split('/').pop()),
    ['solution.py', 'columns_from_zero.py', 'writes_markup.py'],
  );
  const width = rows[0].cells.length;
  assert.ok(width > 30, `${width} cases`);
  assert.ok(rows.every((row) => row.cells.length === width));
  assert.deepEqual(rows.map((row) => row.verdict), ['passed', 'failed', 'failed']);
  assert.ok(rows[0].cells.every((cell) => cell.kind === 'passed' && cell.text.startsWith('✓') && !cell.href));
  assert.ok(rows[2].cells.every((cell) => cell.kind !== 'passed' && /^[✗≠]/.test(cell.text) && cell.href));
  // Each group's band stands over its own cases.
  const bands = await tab.evaluate(() => {
    const [top, names] = document.querySelectorAll('table.grid thead tr');
    const spans = [...top.querySelectorAll('th[colspan]')].map((th) => [th.textContent.split(' ')[0], th.colSpan]);
    const titles = [...names.querySelectorAll('th.case')].map((th) => th.title);
    return { spans, titles };
  });
  let column = 0;
  for (const [group, span] of bands.spans) {
    const under = bands.titles.slice(column, column + span);
    assert.ok(under.every((title) => (group === 'typed') === title.startsWith('Typed')), `${group} over ${under}`);
    column += span;
  }
  assert.equal(column, width);
  // The columns most of the class fails stand out.
  // Only a required case can be marked hard, and then its rate says so too.
  const marks = await tab.evaluate(() =>
    [...document.querySelectorAll('th.case')].map((th) => [th.classList.contains('hard'), th.title, th.textContent]),
  );
  assert.ok(marks.every(([hard, title, text]) => !hard || (title.startsWith('Typed') && text.includes('!'))));
  // The teachers' guide's picture: the top of the grid, 1000 pixels wide.
  if (chromium) await tab.setViewport({ width: 1000, height: 560 });
  await tab.screenshot({ path: screenshot });
});

test("a failed cell's link leads to its case: the slip, then both sides' bytes", async (t) => {
  const tab = await open(t);
  const rows = await grid(tab);
  const href = rows[1].cells.find((cell) => cell.kind === 'failed').href;
  // WebKitGTK's WebDriver clicks beside a link inside the grid's scrolled
  // box, which then scrolls: there the link is clicked from inside the page.
  if (devtools) await tab.click(`a[href="${href}"]`);
  else await tab.evaluate((target) => document.querySelector(`a[href="${target}"]`).click(), href);
  // A click may return before the browser followed the link.
  for (const deadline = Date.now() + 5000; Date.now() < deadline; ) {
    if ((await tab.evaluate(() => location.hash)) === href) break;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const shown = await tab.evaluate(() => {
    const target = document.querySelector(':target');
    return target && {
      id: target.id,
      top: target.getBoundingClientRect().top,
      height: window.innerHeight,
      slip: target.querySelector('.slip').textContent,
      marks: target.querySelectorAll('mark').length,
    };
  });
  assert.ok(shown, 'the link leads nowhere');
  assert.equal(`#${shown.id}`, href);
  assert.ok(shown.top >= -1 && shown.top < shown.height / 2, `the case is not in view: ${JSON.stringify(shown)}`);
  assert.match(shown.slip, /counted from 0/);
  assert.equal(shown.marks, 2, 'the first difference is not marked on both sides');
});

test("a program's markup is text: no element, no script, no dialog", async (t) => {
  const tab = await open(t);
  const seen = await tab.evaluate(() => ({
    images: document.images.length,
    scripts: document.scripts.length,
    fired: window.fired ?? 'not counted',
    text: document.getElementById('p3').textContent,
  }));
  assert.deepEqual([seen.images, seen.scripts, seen.fired], [0, 0, devtools ? [] : 'not counted']);
  assert.ok(seen.text.includes('<script>alert(1)</script></pre><img src=x onerror=alert(2)>&lt;'));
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

test("print: the first case of each slip shown whole, each program on pages of its own", needsChromium, async (t) => {
  const tab = await open(t);
  await tab.emulateMediaType('print');
  const printed = await tab.evaluate(() => ({
    sections: [...document.querySelectorAll('section.student')].map((section) => getComputedStyle(section).breakBefore),
    rows: [...document.querySelectorAll('table.grid tr')].map((row) => getComputedStyle(row).breakBefore),
    hidden: [
      ...document.querySelectorAll('article.case:not(.more), article.case:not(.more) pre, article.case:not(.more) .slip'),
    ].filter(
      (element) => !element.getClientRects().length,
    ).length,
    back: [...document.querySelectorAll('.back')].filter((element) => element.getClientRects().length).length,
  }));
  assert.deepEqual(printed.sections, ['page', 'page', 'page']);
  assert.ok(printed.rows.every((at) => at === 'auto'), 'a page break before a row of the grid');
  assert.equal(printed.hidden, 0, 'parts of the cases are not printed');
  assert.equal(printed.back, 0, 'links back to the grid printed');
});
