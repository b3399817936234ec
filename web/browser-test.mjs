// The page in a real browser, driven as a person would: keys typed one by
// one, the log read before each answer.
//   node browser-test.mjs chromium|firefox-esr BROWSER PAGE SCREENSHOT
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { launch } from './browsers.mjs';

const [name, executable, page, screenshot] = process.argv.slice(2);
const url = pathToFileURL(page).href;
let browser;

before(async () => {
  browser = await launch(name, executable);
});
after(() => browser?.close());

// What the page shows, read at one moment.
const shown = (tab) =>
  tab.evaluate(() => {
    const log = document.getElementById('log');
    return {
      log: log.textContent,
      state: document.body.dataset.state,
      status: document.getElementById('status').textContent,
      focus: document.activeElement?.id,
      elements: log.children.length + document.getElementsByTagName('b').length,
    };
  });
const told = (seen) => `the page shows ${JSON.stringify(seen.log)} (${seen.state}, status ${JSON.stringify(seen.status)})`;

// Waits until the program is in `state` (waiting or ended), and says what the page showed if it never gets there.
async function until(tab, state) {
  const deadline = Date.now() + 10000;
  for (;;) {
    const seen = await shown(tab);
    if (seen.state === state) return seen;
    if (Date.now() > deadline) assert.fail(`the program is not ${state}: ${told(seen)}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// A new tab with the page, which must make no network request (its icon is
// an empty data: URL, which keeps the browser from asking a web host for
// one) and report no error.
async function open(t, { before } = {}) {
  const tab = await browser.newPage();
  if (before) await tab.evaluateOnNewDocument(before);
  const trouble = [];
  const network = (address) => address !== url && !address.startsWith('data:');
  tab.on('request', (request) => network(request.url()) && trouble.push(`request for ${request.url()}`));
  tab.on('console', (message) => message.type() === 'error' && trouble.push(`console: ${message.text()}`));
  tab.on('pageerror', (error) => trouble.push(`page error: ${error.message}`));
  t.after(async () => {
    await tab.close();
    assert.deepEqual(trouble, []);
  });
  await tab.goto(url);
  return tab;
}

// Answers each [prompt, answer]: the prompt must be shown last, with the
// program waiting and the input focused, before the answer is typed.
async function answer(tab, dialogue) {
  for (const [prompt, text] of dialogue) {
    const seen = await until(tab, 'waiting');
    assert.ok(seen.log.endsWith(prompt), `expected the prompt ${JSON.stringify(prompt)}: ${told(seen)}`);
    assert.equal(seen.focus, 'line', `the input has no focus at ${JSON.stringify(prompt)}: ${told(seen)}`);
    await tab.keyboard.type(text);
    await tab.keyboard.press('Enter');
  }
}

// The whole transcript once the program has ended; then the page says so and
// offers to run it again.
async function ended(tab, transcript) {
  const seen = await until(tab, 'ended');
  assert.equal(seen.log, transcript, told(seen));
  assert.equal(seen.status, 'The program has ended.', told(seen));
  assert.equal(seen.focus, 'again', `the run-again button has no focus: ${told(seen)}`);
  assert.equal(seen.elements, 0, `markup in the page: ${told(seen)}`);
}

const readme = [
  ['Numar linii ', '2'],
  ['Numar coloane ', '3'],
  ['a[1][1]=', '5'],
  ['a[1][2]=', '7'],
  ['a[1][3]=', '5'],
  ['a[2][1]=', '1'],
  ['a[2][2]=', '5'],
  ['a[2][3]=', '9'],
  ['Cauta elementul ', '5'],
];
const readmeTranscript = `Numar linii 2
Numar coloane 3
a[1][1]=5
a[1][2]=7
a[1][3]=5
a[2][1]=1
a[2][2]=5
a[2][3]=9
Cauta elementul 5
Elementul s-a gasit in linia 1 si coloana 1
Elementul s-a gasit in linia 1 si coloana 3
Elementul s-a gasit in linia 2 si coloana 2
`;
const notFound = [
  ['Numar linii ', '1'],
  ['Numar coloane ', '1'],
  ['a[1][1]=', '5'],
  ['Cauta elementul ', '6'],
];
const notFoundTranscript = 'Numar linii 1\nNumar coloane 1\na[1][1]=5\nCauta elementul 6\nNu s-a gasit elementul';

test("the README's dialogue, typed key by key", async (t) => {
  const tab = await open(t);
  await answer(tab, readme);
  await ended(tab, readmeTranscript);
  await tab.screenshot({ path: screenshot });
});

test('not found: no line break after the message', async (t) => {
  const tab = await open(t);
  await answer(tab, notFound);
  await ended(tab, notFoundTranscript);
});

test('a browser without Uint8Array.fromBase64 unpacks the program too', async (t) => {
  const tab = await open(t, { before: () => delete Uint8Array.fromBase64 });
  await answer(tab, notFound);
  await ended(tab, notFoundTranscript);
});

test('the button ends the input after the rows: the value sought is 0', async (t) => {
  const tab = await open(t);
  await answer(tab, readme.slice(0, -1));
  await until(tab, 'waiting');
  await tab.click('#end');
  await ended(tab, `${readmeTranscript.split('Cauta')[0]}Cauta elementul Nu s-a gasit elementul`);
});

test('Ctrl-D ends the input inside the table; with text on the line it sends that text', async (t) => {
  const tab = await open(t);
  await answer(tab, [
    ['Numar linii ', '2'],
    ['Numar coloane ', '2'],
  ]);
  await until(tab, 'waiting');
  await tab.keyboard.type('7');
  await ctrlD(tab);
  // As at a terminal: 7 is sent, and the program waits for the rest of it.
  const seen = await until(tab, 'waiting');
  assert.ok(seen.log.endsWith('a[1][1]=7'), told(seen));
  await ctrlD(tab);
  await ended(
    tab,
    'Numar linii 2\nNumar coloane 2\na[1][1]=7a[1][2]=a[2][1]=a[2][2]=Cauta elementul ' +
      'Elementul s-a gasit in linia 1 si coloana 2\nElementul s-a gasit in linia 2 si coloana 1\n' +
      'Elementul s-a gasit in linia 2 si coloana 2\n',
  );
});

async function ctrlD(tab) {
  await tab.keyboard.down('Control');
  await tab.keyboard.press('d');
  await tab.keyboard.up('Control');
}

test("a typo ends the input, as in the README", async (t) => {
  const tab = await open(t);
  await answer(tab, [
    ['Numar linii ', '2'],
    ['Numar coloane ', '2'],
    ['a[1][1]=', '5'],
    ['a[1][2]=', 'w'],
  ]);
  await ended(
    tab,
    'Numar linii 2\nNumar coloane 2\na[1][1]=5\na[1][2]=w\na[2][1]=a[2][2]=Cauta elementul ' +
      'Elementul s-a gasit in linia 1 si coloana 2\nElementul s-a gasit in linia 2 si coloana 1\n' +
      'Elementul s-a gasit in linia 2 si coloana 2\n',
  );
});

test('markup typed as an answer stays text', async (t) => {
  const tab = await open(t);
  await answer(tab, [['Numar linii ', '<b>1</b>']]);
  await ended(tab, 'Numar linii <b>1</b>\nNumar coloane Cauta elementul Nu s-a gasit elementul');
});

test('run again: a new program, here with every answer on one line', async (t) => {
  const tab = await open(t);
  await answer(tab, notFound);
  await ended(tab, notFoundTranscript);
  await tab.click('#again');
  await answer(tab, [['Numar linii ', '1 1 7 7']]);
  await ended(tab, 'Numar linii 1 1 7 7\nNumar coloane a[1][1]=Cauta elementul Elementul s-a gasit in linia 1 si coloana 1\n');
  const seen = await shown(tab);
  assert.ok(!seen.log.startsWith('Numar linii 1\n'), told(seen));
});
