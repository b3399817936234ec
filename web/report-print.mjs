// The class report of a whole class (tests/class), printed by Chromium to a
// PDF on A4, as a teacher prints it: the grid's first page holds at least 10
// programs' rows, each program's section starts on a page of its own, and
// the class takes at most 100 pages. The PDF's text is read back with
// poppler's pdftotext and pdfinfo.
//   node report-print.mjs CHROMIUM REPORT PDF
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { launch } from './browsers.mjs';

const [executable, report, pdf] = process.argv.slice(2);

test('the class prints on A4: ten names or more on the first page, a page a program, at most 100 pages', async () => {
  const browser = await launch('chromium', executable);
  let programs;
  try {
    const tab = await browser.newPage();
    await tab.goto(pathToFileURL(report).href);
    programs = await tab.evaluate(() => [...document.querySelectorAll('table.grid tbody th.who')].map((th) => th.textContent));
    await tab.pdf({ path: pdf, format: 'A4', preferCSSPageSize: true, printBackground: true });
  } finally {
    await browser.close();
  }
  assert.ok(programs.length >= 20, `${programs.length} programs in the grid`);
  const pages = Number(/^Pages:\s+(\d+)$/m.exec(execFileSync('pdfinfo', [pdf], { encoding: 'utf8' }))[1]);
  const text = (first, last) =>
    execFileSync('pdftotext', ['-layout', '-f', String(first), '-l', String(last), pdf, '-'], { encoding: 'utf8' });
  // A name may be cut short in the grid's narrow column: its first 8 characters.
  const front = text(1, 1);
  const named = programs.filter((program) => front.includes(program.slice(0, 8)));
  assert.ok(named.length >= 10, `the first page names ${named.length} programs: ${named}`);
  assert.ok(pages <= 100, `${pages} pages`);
  // Each program's section begins a page: its heading is the first line of one.
  const starts = [];
  for (let page = 2; page <= pages; page += 1) starts.push(text(page, page).trimStart().split('\n')[0].trim());
  for (const program of programs) assert.ok(starts.includes(program), `${program}'s section does not begin a page`);
});
