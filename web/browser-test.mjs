// The page in a real browser, driven as a person would: keys typed one by
// one, the log read before each answer.
//   node browser-test.mjs chromium|firefox-esr|webkit BROWSER PAGE SCREENSHOT [MINIBROWSER]
// For webkit, BROWSER is WebKitWebDriver and MINIBROWSER WebKitGTK's
// MiniBrowser, on a display (xvfb-run).
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { launch } from './browsers.mjs';

const [name, executable, page, screenshot, miniBrowser] = process.argv.slice(2);
const url = pathToFileURL(page).href;
const chromium = name === 'chromium';
// WebDriver classic has no init scripts, request events or DevTools: the
// checks that need them run in Chromium and Firefox.
const devtools = name !== 'webkit';
const needsDevtools = { skip: !devtools && 'WebDriver classic has no init scripts, request events or DevTools' };
const needsChromium = { skip: !chromium && "emulated media are Chromium's DevTools" };
// MiniBrowser's window never has focus under xvfb, which has no window
// manager to give it: nothing there matches :focus.
const windowFocus = name !== 'webkit';
let browser;
const scratch = mkdtempSync(join(tmpdir(), 'browser-test-'));

// The page with a policy that refuses WebAssembly, as browsers that predate
// 'wasm-unsafe-eval' (Safari 15, Chrome 96) take the page's own.
const strict = join(scratch, 'strict.html');
const html = readFileSync(page, 'utf8');
assert.ok(html.includes(" 'wasm-unsafe-eval';"), 'the page has no wasm-unsafe-eval');
writeFileSync(strict, html.replace(" 'wasm-unsafe-eval'", ''));

before(async () => {
  browser = await launch(name, executable, { miniBrowser });
});
after(async () => {
  await browser?.close();
  rmSync(scratch, { recursive: true });
});

// What the page shows, read at one moment.
const shown = (tab) =>
  tab.evaluate(() => {
    const log = document.getElementById('log');
    return {
      log: log.textContent,
      state: document.body.dataset.state,
      status: document.getElementById('status').textContent,
      focus: document.activeElement && document.activeElement.id,
      elements: log.children.length + document.getElementsByTagName('b').length,
    };
  });
const told = (seen) => `the page shows ${JSON.stringify(seen.log)} (${seen.state}, status ${JSON.stringify(seen.status)})`;

// Waits until the program is in `state` (waiting, ended or failed), and says what the page showed if it never gets there.
async function until(tab, state) {
  const deadline = Date.now() + 10000;
  for (;;) {
    const seen = await shown(tab);
    if (seen.state === state) return seen;
    if (Date.now() > deadline) assert.fail(`the program is not ${state}: ${told(seen)}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// A new tab with the page (or `address`), which must make no network
// request (its icon is an empty data: URL, which keeps the browser from
// asking a web host for one) and report no error but the `expected` ones.
// `before` runs in the page before its own script.
async function open(t, { before, address = url, expected } = {}) {
  const tab = await browser.newPage();
  if (devtools) {
    if (before) await tab.evaluateOnNewDocument(before);
    const trouble = [];
    const network = (place) => place !== address && !place.startsWith('data:');
    tab.on('request', (request) => network(request.url()) && trouble.push(`request for ${request.url()}`));
    const report = (what) => expected?.test(what) || trouble.push(what);
    tab.on('console', (message) => message.type() === 'error' && report(`console: ${message.text()}`));
    tab.on('pageerror', (error) => report(`page error: ${error.message}`));
    t.after(async () => {
      await tab.close();
      assert.deepEqual(trouble, []);
    });
  }
  await tab.goto(address);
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

async function ctrlD(tab) {
  if (tab.keyboard.ctrl) return tab.keyboard.ctrl('d');
  await tab.keyboard.down('Control');
  await tab.keyboard.press('d');
  await tab.keyboard.up('Control');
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
  // The README's picture: the terminal's dark look, which headless Chromium does not prefer.
  if (chromium) await tab.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
  await tab.screenshot({ path: screenshot });
});

test('not found: no line break after the message', async (t) => {
  const tab = await open(t);
  await answer(tab, notFound);
  await ended(tab, notFoundTranscript);
});

// What older browsers lack, and the page does without.
for (const [lacking, before] of [
  ['Uint8Array.fromBase64', () => delete Uint8Array.fromBase64],
  ['WebAssembly.compileStreaming', () => delete WebAssembly.compileStreaming],
]) {
  test(`a browser without ${lacking} runs the program too`, needsDevtools, async (t) => {
    const tab = await open(t, { before });
    await answer(tab, notFound);
    await ended(tab, notFoundTranscript);
  });
}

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
});

test('typed while the start is held back, "2" and Enter is the number of rows', needsDevtools, async (t) => {
  // The page says it is loading, and takes typing, from its first paint:
  // the words and the script stand before the program's bytes.
  const bytes = html.indexOf('id="program"');
  for (const early of ['Se încarcă programul', 'Loading the program', '<script>']) {
    assert.ok(html.indexOf(early) > 0 && html.indexOf(early) < bytes, `${early} does not stand before the program's bytes`);
  }
  const tab = await open(t, {
    before: () => {
      const held = new Promise((resolve) => {
        window.releaseStart = resolve;
      });
      for (const compiler of ['compileStreaming', 'compile']) {
        const compile = WebAssembly[compiler];
        WebAssembly[compiler] = async (...args) => {
          await held;
          return compile.apply(WebAssembly, args);
        };
      }
    },
  });
  let seen = await shown(tab);
  assert.deepEqual([seen.state, seen.status, seen.focus], ['loading', 'Loading the program…', 'line'], told(seen));
  await tab.keyboard.type('2');
  await tab.keyboard.press('Enter');
  seen = await shown(tab);
  assert.deepEqual([seen.state, seen.log], ['loading', '2\n'], told(seen));
  await tab.evaluate(() => window.releaseStart());
  // As at a terminal: what was typed shows where it was typed, and waits for the program.
  await answer(tab, [
    ['Numar linii Numar coloane ', '1'],
    ['a[1][1]=', '5'],
    ['a[2][1]=', '6'],
    ['Cauta elementul ', '6'],
  ]);
  await ended(tab, '2\nNumar linii Numar coloane 1\na[1][1]=5\na[2][1]=6\nCauta elementul 6\n' +
    'Elementul s-a gasit in linia 2 si coloana 1\n');
});

// A browser that cannot run the program is told why, and which browsers do.
const cannotStart = [
  ['DecompressionStream', { before: () => delete window.DecompressionStream }],
  ['WebAssembly', { before: () => delete window.WebAssembly }],
  [
    "WebAssembly under the page's security policy ('wasm-unsafe-eval')",
    { address: pathToFileURL(strict).href, expected: /WebAssembly|wasm|Content.Security/i },
  ],
];
for (const [lacking, how] of cannotStart) {
  const what = `a browser without ${lacking} is told why, and which browsers run the page`;
  test(what, how.before ? needsDevtools : {}, async (t) => {
    const tab = await open(t, how);
    const seen = await until(tab, 'failed');
    assert.equal(
      seen.status,
      `The program cannot start: this browser lacks ${lacking}. It runs in Safari 16.4, Chrome 97, Firefox 113 or later.`,
    );
    const controls = await tab.evaluate(() =>
      ['line', 'end', 'again'].filter((id) => document.getElementById(id).getClientRects().length),
    );
    assert.deepEqual(controls, [], 'controls shown where the program cannot start');
  });
}

// WCAG's contrast ratio of two computed colours, rgb(...) or rgba(...).
const luminance = (color) => {
  const [r, g, b] = color
    .match(/[\d.]+/g)
    .slice(0, 3)
    .map((c) => (c / 255 <= 0.04045 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4));
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
};
const contrast = (a, b) => {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
};

// How the page looks, as its computed style says.
const looks = (tab) =>
  tab.evaluate(() => {
    const style = (id) => getComputedStyle(document.getElementById(id));
    const line = style('line');
    return {
      back: getComputedStyle(document.body).backgroundColor,
      text: style('log').color,
      scheme: getComputedStyle(document.documentElement).colorScheme,
      underline: [line.borderBottomStyle, parseFloat(line.borderBottomWidth), line.borderBottomColor],
      mark: [line.outlineStyle, parseFloat(line.outlineWidth), line.outlineColor],
      focused: document.getElementById('line').matches(':focus-visible'),
      shown: ['line', 'end', 'again', 'status'].filter((id) => document.getElementById(id).getClientRects().length),
    };
  });

// The field can be seen, and so can where typing goes: an underline, and a
// mark when it has focus, against the page's background.
function visible(look, where) {
  const said = `${where}: ${JSON.stringify(look)}`;
  assert.ok(contrast(look.text, look.back) >= 4.5, `the text is faint ${said}`);
  const [style, width, color] = look.underline;
  assert.ok(style !== 'none' && width >= 1 && contrast(color, look.back) >= 3, `the field has no underline ${said}`);
  if (!windowFocus) return;
  assert.ok(look.focused, `the focused field is not :focus-visible ${said}`);
  const [markStyle, markWidth, markColor] = look.mark;
  assert.ok(markStyle !== 'none' && markWidth >= 1 && contrast(markColor, look.back) >= 3, `no focus mark ${said}`);
}

test('where typing goes: the field shows, and a click in the console puts focus in it, unless it selects text', async (t) => {
  const tab = await open(t);
  await answer(tab, notFound.slice(0, 2));
  await until(tab, 'waiting');
  visible(await looks(tab), name);
  await tab.evaluate(() => document.activeElement.blur());
  await tab.click('#log');
  assert.equal((await shown(tab)).focus, 'line', 'a click on the transcript left the field without focus');
  if (!devtools) return;
  await tab.evaluate(() => document.activeElement.blur());
  const box = await (await tab.$('#log')).boundingBox();
  await tab.mouse.move(box.x + 2, box.y + 8);
  await tab.mouse.down();
  await tab.mouse.move(box.x + 90, box.y + 8, { steps: 5 });
  await tab.mouse.up();
  const [focus, selected] = await tab.evaluate(() => [document.activeElement.id, String(window.getSelection())]);
  assert.ok(selected.length > 0 && focus !== 'line', `a selection of ${JSON.stringify(selected)} took focus to ${focus}`);
});

test('screen readers: Romanian text, the field described by the prompt it answers, each prompt said once', async (t) => {
  const tab = await open(t);
  await answer(tab, readme.slice(0, 3));
  await until(tab, 'waiting');
  const heard = await tab.evaluate(() => {
    const line = document.getElementById('line');
    const log = document.getElementById('log');
    const described = line.getAttribute('aria-describedby').split(' ').map((id) => document.getElementById(id));
    return {
      page: document.documentElement.lang,
      log: [log.lang, log.getAttribute('role'), log.getAttribute('aria-live')],
      name: line.getAttribute('aria-label'),
      description: described.map((element) => [element.textContent, element.lang, element.hidden]),
      landmarks: [document.querySelectorAll('main').length, document.querySelectorAll('h1').length],
    };
  });
  // The description is read with the field, not announced apart from the
  // log: its element is hidden, and no live region.
  assert.deepEqual(heard, {
    page: 'en',
    log: ['ro', 'log', null],
    name: 'Answer',
    description: [['a[1][2]=', 'ro', true]],
    landmarks: [1, 1],
  });
  if (!chromium) return;
  // The accessibility tree, as a screen reader gets it: the prompt is text
  // once, in the polite log, and the field's description.
  const nodes = [];
  const walk = (node, region) => {
    nodes.push({ ...node, region });
    for (const child of node.children ?? []) walk(child, node.live ? `${node.role} ${node.live}` : region);
  };
  walk(await tab.accessibility.snapshot());
  const field = nodes.find((node) => node.role === 'textbox');
  assert.deepEqual([field?.name, field?.description], ['Answer', 'a[1][2]='], JSON.stringify(field));
  const said = nodes.filter((node) => node.name === 'a[1][2]=').map((node) => `${node.role} in ${node.region}`);
  assert.deepEqual(said, ['StaticText in log polite']);
});

test('axe-core finds nothing at load, mid-dialogue and at the end', needsDevtools, async (t) => {
  const axe = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
  const tab = await open(t);
  const check = async (when) => {
    const violations = await tab.evaluate(async () =>
      (await window.axe.run()).violations.map((found) => `${found.id}: ${found.nodes.map((node) => node.target)}`),
    );
    assert.deepEqual(violations, [], `axe-core ${when}`);
  };
  await until(tab, 'waiting');
  await tab.evaluate(axe);
  await check('at load');
  await answer(tab, readme.slice(0, 4));
  await until(tab, 'waiting');
  await check('mid-dialogue');
  await answer(tab, readme.slice(4));
  await until(tab, 'ended');
  await check('at the end');
});

test('dark and light, forced colours, and print: dark on white without the controls', needsChromium, async (t) => {
  const tab = await open(t);
  const session = await tab.createCDPSession();
  const emulate = (media, scheme, forced) =>
    session.send('Emulation.setEmulatedMedia', {
      media,
      features: [
        { name: 'prefers-color-scheme', value: scheme },
        { name: 'forced-colors', value: forced },
      ],
    });
  await answer(tab, notFound.slice(0, 2));
  await until(tab, 'waiting');
  for (const [scheme, forced] of [
    ['dark', 'none'],
    ['light', 'none'],
    ['dark', 'active'],
    ['light', 'active'],
  ]) {
    await emulate('', scheme, forced);
    const look = await looks(tab);
    visible(look, `${scheme}, forced colours ${forced}`);
    if (forced === 'none') assert.equal(look.scheme, scheme);
    await tab.screenshot({ path: screenshot.replace(/\.png$/, `-${scheme}${forced === 'active' ? '-forced' : ''}.png`) });
  }
  await answer(tab, notFound.slice(2));
  await until(tab, 'ended');
  for (const scheme of ['dark', 'light']) {
    await emulate('print', scheme, 'none');
    const look = await looks(tab);
    assert.equal(look.back, 'rgb(255, 255, 255)', 'printed on white');
    assert.ok(contrast(look.text, look.back) >= 12, `printed text not dark: ${look.text}`);
    assert.deepEqual(look.shown, ['status'], 'controls printed');
  }
  await tab.screenshot({ path: screenshot.replace(/\.png$/, '-print.png') });
});

test("under a Romanian browser language the page's own words are Romanian", needsDevtools, async (t) => {
  const romanian = await launch(name, executable, { language: 'ro' });
  t.after(() => romanian.close());
  const words = async (tab) =>
    tab.evaluate(() => ({
      lang: document.documentElement.lang,
      answer: document.getElementById('line').getAttribute('aria-label'),
      end: document.getElementById('end').textContent,
      status: document.getElementById('status').textContent,
      again: document.getElementById('again').textContent,
    }));
  const tab = await romanian.newPage();
  await tab.goto(url);
  await answer(tab, notFound);
  await until(tab, 'ended');
  assert.deepEqual(await words(tab), {
    lang: 'ro',
    answer: 'Răspuns',
    end: 'Încheie intrarea (Ctrl-D)',
    status: 'Programul s-a încheiat.',
    again: 'Rulează din nou',
  });
  await tab.evaluateOnNewDocument(() => delete window.DecompressionStream);
  await tab.goto(url);
  await until(tab, 'failed');
  assert.equal(
    (await words(tab)).status,
    'Programul nu poate porni: acestui browser îi lipsește DecompressionStream. ' +
      'Pagina merge în Safari 16.4, Chrome 97, Firefox 113 sau mai noi.',
  );
});
