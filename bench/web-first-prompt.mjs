// Time from navigation to the first prompt of the page in headless Chromium,
// median of 10 loads from disk, beside the load of an empty page of the same
// kind (file://, with a Content-Security-Policy) as the floor.
//   node bench/web-first-prompt.mjs build/web/matrix-search-<version>.html
// Needs chromium and `npm ci --prefix web`.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch } from '../web/browsers.mjs';

const loads = 10;
if (process.argv.length !== 3) {
  console.error('usage: node bench/web-first-prompt.mjs build/web/matrix-search-<version>.html');
  process.exit(2);
}
const page = pathToFileURL(resolve(process.argv[2])).href;
const folder = mkdtempSync(join(tmpdir(), 'web-first-prompt-'));
const emptyFile = join(folder, 'empty.html');
writeFileSync(
  emptyFile,
  `<!DOCTYPE html><html lang="en"><head><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'"><title>empty</title></head><body></body></html>
`,
);
const empty = pathToFileURL(emptyFile).href;

const browser = await launch('chromium', '/usr/bin/chromium');
const tab = await browser.newPage();
// In each document before its own scripts: the time, from navigation, at which the first prompt shows.
await tab.evaluateOnNewDocument(() => {
  new MutationObserver((changes, observer) => {
    if (document.getElementById('log')?.textContent.startsWith('Numar linii ')) {
      window.firstPrompt = performance.now();
      observer.disconnect();
    }
  }).observe(document, { childList: true, subtree: true, characterData: true });
});

const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
const loaded = () => tab.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventEnd);
const times = { empty: [], pageLoad: [], firstPrompt: [] };
for (let i = 0; i < loads; ++i) {
  await tab.goto(empty, { waitUntil: 'load' });
  times.empty.push(await loaded());
  await tab.goto(page, { waitUntil: 'load' });
  await tab.waitForFunction(() => window.firstPrompt !== undefined);
  times.pageLoad.push(await loaded());
  times.firstPrompt.push(await tab.evaluate(() => window.firstPrompt));
}
await browser.close();
rmSync(folder, { recursive: true });

const floor = median(times.empty);
const prompt = median(times.firstPrompt);
console.log(`median of ${loads} loads, ms from navigation:`);
console.log(`  empty page, loaded:    ${floor.toFixed(1)}`);
console.log(`  the page, loaded:      ${median(times.pageLoad).toFixed(1)}`);
console.log(`  the page, first prompt: ${prompt.toFixed(1)} (${(prompt / floor).toFixed(2)} x the empty page)`);
