'use strict';
// Runs matrix-search (WebAssembly, WASI) in this page, as at a terminal. The
// program and the person only ever add text nodes to the log, never markup.
//
// A read that finds nothing typed suspends the program with Binaryen's
// Asyncify, which every browser runs (Safari has no JavaScript Promise
// Integration): the read unwinds the program's stack into memory, and the
// next line sent rewinds it into the same read, which then returns the line.
//
// Hand-written, as no WASI package on npm waits for input: they all read
// synchronously. This is only the imports the program has.
//
// The script stands before the program's bytes, so that the field takes
// typing from the first paint; what is typed before the program reads waits
// for it. Its syntax is what browsers too old to run the page still parse
// (no ?., ??, or BigInt literals), so that they can say why.
(async () => {
  const log = document.getElementById('log');
  const form = document.getElementById('send');
  const line = document.getElementById('line');
  const prompt = document.getElementById('prompt');
  const end = document.getElementById('end');
  const again = document.getElementById('again');
  const status = document.getElementById('status');

  // The page's own words: Romanian where the browser prefers it to English.
  const browsers = 'Safari 16.4, Chrome 97, Firefox 113';
  const WORDS = {
    en: {
      loading: 'Loading the program\u2026',
      answer: 'Answer',
      end: 'End input (Ctrl-D)',
      again: 'Run again',
      ended: 'The program has ended.',
      failed: 'The program failed: ',
      lacks: (what) => `The program cannot start: this browser lacks ${what}. It runs in ${browsers} or later.`,
      policy: "WebAssembly under the page's security policy ('wasm-unsafe-eval')",
    },
    ro: {
      loading: 'Se \u00eencarc\u0103 programul\u2026',
      answer: 'R\u0103spuns',
      end: '\u00cencheie intrarea (Ctrl-D)',
      again: 'Ruleaz\u0103 din nou',
      ended: 'Programul s-a \u00eencheiat.',
      failed: 'Programul a e\u0219uat: ',
      lacks: (what) =>
        `Programul nu poate porni: acestui browser \u00eei lipse\u0219te ${what}. ` +
        `Pagina merge \u00een ${browsers} sau mai noi.`,
      policy: "WebAssembly sub politica de securitate a paginii ('wasm-unsafe-eval')",
    },
  };
  const preferred = (navigator.languages || [navigator.language])
    .map((tag) => String(tag).toLowerCase().split('-')[0])
    .find((language) => language === 'ro' || language === 'en');
  const language = preferred === 'ro' ? 'ro' : 'en';
  const words = WORDS[language];
  document.documentElement.lang = language;
  line.setAttribute('aria-label', words.answer);
  end.textContent = words.end;
  again.textContent = words.again;
  status.textContent = words.loading;

  // Asyncify keeps the unwound stack at [DATA + 8, DATA_END), below the
  // program's first data (wasm-ld's --global-base, 1024), where nothing else
  // lives; DATA holds the two pointers that bound it. The deepest read needs
  // about 300 bytes, and one that needed more would trap, not overwrite.
  const DATA = 16;
  const DATA_END = 1024;
  const UNWINDING = 1;
  const REWINDING = 2;
  const ESUCCESS = 0;
  const EBADF = 8;
  const ESPIPE = 70;
  const CHARACTER_DEVICE = 2;
  const EOF = null;

  // proc_exit ends the program by unwinding through it; the status is always 0.
  class Exit {}

  let module;
  let program; // the running instance's exports
  let typed = []; // what was sent and not yet read: byte arrays, and EOF for each end of input
  let decoder;
  let sinceRead; // what the program wrote since its last read
  let question; // the last line of that before a read that waits: the prompt it answers

  const memory = () => new DataView(program.memory.buffer);
  const bytesAt = (address, length) => new Uint8Array(program.memory.buffer, address, length);
  // Visits each buffer of a WASI iovec array.
  const eachBuffer = (iovs, count, visit) => {
    let done = 0;
    for (let i = 0; i < count; ++i) {
      const length = memory().getUint32(iovs + 8 * i + 4, true);
      done += visit(bytesAt(memory().getUint32(iovs + 8 * i, true), length));
    }
    return done;
  };

  const wasi = {
    environ_sizes_get(count, size) {
      memory().setUint32(count, 0, true);
      memory().setUint32(size, 0, true);
      return ESUCCESS;
    },
    environ_get() {
      return ESUCCESS;
    },
    fd_fdstat_get(fd, stat) {
      if (fd > 2) return EBADF;
      // A terminal: a character device that cannot seek.
      memory().setUint8(stat, CHARACTER_DEVICE);
      memory().setUint16(stat + 2, 0, true);
      // The rights, base and inheriting, 64 bits each: only the low half is set.
      memory().setUint32(stat + 8, fd === 0 ? 0x2 : 0x40, true);
      memory().setUint32(stat + 12, 0, true);
      memory().setUint32(stat + 16, 0, true);
      memory().setUint32(stat + 20, 0, true);
      return ESUCCESS;
    },
    fd_seek(fd) {
      return fd > 2 ? EBADF : ESPIPE;
    },
    fd_close() {
      return ESUCCESS;
    },
    fd_write(fd, iovs, count, written) {
      if (fd !== 1 && fd !== 2) return EBADF;
      // Into the page at once: the prompt shows before the program waits.
      const n = eachBuffer(iovs, count, (buffer) => {
        const text = decoder.decode(buffer, { stream: true });
        log.append(text);
        sinceRead += text;
        return buffer.length;
      });
      memory().setUint32(written, n, true);
      return ESUCCESS;
    },
    fd_read(fd, iovs, count, read) {
      if (fd !== 0) return EBADF;
      if (program.asyncify_get_state() === REWINDING) {
        program.asyncify_stop_rewind();
      } else {
        const said = sinceRead.trim();
        if (said) question = said.slice(said.lastIndexOf('\n') + 1);
        sinceRead = '';
        if (typed.length === 0) {
          memory().setUint32(DATA, DATA + 8, true);
          memory().setUint32(DATA + 4, DATA_END, true);
          program.asyncify_start_unwind(DATA);
          return ESUCCESS;
        }
      }
      // As a terminal: one line at most, and nothing at all for an end of input.
      let n = 0;
      if (typed[0] === EOF) {
        typed.shift();
      } else {
        n = eachBuffer(iovs, count, (buffer) => {
          const part = typed[0].subarray(0, buffer.length);
          buffer.set(part);
          typed[0] = typed[0].subarray(part.length);
          return part.length;
        });
        if (typed[0].length === 0) typed.shift();
      }
      memory().setUint32(read, n, true);
      return ESUCCESS;
    },
    proc_exit() {
      throw new Exit();
    },
  };

  const show = (state, text) => {
    document.body.dataset.state = state;
    status.textContent = text;
    const over = state === 'ended' || state === 'failed';
    line.disabled = over;
    end.disabled = over;
    end.hidden = over;
    again.hidden = state !== 'ended';
    if (over) prompt.textContent = '';
    if (state === 'ended') again.focus();
    else if (!over) line.focus();
  };

  // Runs the program until it waits for input or ends.
  const resume = () => {
    try {
      program._start();
    } catch (stop) {
      if (!(stop instanceof Exit)) {
        show('ended', words.failed + stop);
        throw stop;
      }
    }
    if (program.asyncify_get_state() === UNWINDING) {
      program.asyncify_stop_unwind();
      prompt.textContent = question;
      show('waiting', '');
      line.scrollIntoView({ block: 'nearest' });
    } else {
      const rest = decoder.decode();
      if (rest) log.append(rest);
      show('ended', words.ended);
    }
  };

  // Each run is a new instance.
  const run = async () => {
    decoder = new TextDecoder();
    sinceRead = '';
    question = '';
    show('running', '');
    program = (await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi })).exports;
    resume();
  };

  // Text typed goes to the program, echoed as a terminal shows it.
  const send = (text) => {
    const state = document.body.dataset.state;
    if (state === 'ended' || state === 'failed') return;
    line.value = '';
    log.append(text);
    typed.push(text === '' ? EOF : new TextEncoder().encode(text));
    if (state === 'waiting') {
      show('running', '');
      program.asyncify_start_rewind(DATA);
      resume();
    } else {
      line.focus();
    }
  };

  form.addEventListener('submit', (event) => {
    event.preventDefault();
    send(`${line.value}\n`);
  });
  // Ctrl-D, as at a terminal: sends what stands on the line without a line
  // break, and on an empty line ends the input.
  const endOfInput = () => send(line.value);
  end.addEventListener('click', endOfInput);
  line.addEventListener('keydown', (event) => {
    if (event.ctrlKey && !event.altKey && !event.metaKey && event.key.toLowerCase() === 'd') {
      event.preventDefault();
      endOfInput();
    }
  });
  // A click or tap in the console is meant for the field, unless it selects text.
  document.getElementById('console').addEventListener('click', () => {
    if (!line.disabled && window.getSelection().isCollapsed) line.focus();
  });
  again.addEventListener('click', () => {
    typed = [];
    log.textContent = '';
    line.value = '';
    run();
  });
  show('loading', words.loading);

  // Why the program cannot start here, in words for the person.
  class Lacking {
    constructor(what) {
      this.what = what;
    }
  }
  const compile = async () => {
    if (typeof WebAssembly !== 'object') throw new Lacking('WebAssembly');
    // An empty module always compiles and instantiates: one refused means the
    // policy forbids WebAssembly here, as where 'wasm-unsafe-eval' is unknown
    // (WebKit refuses only the instance).
    try {
      new WebAssembly.Instance(new WebAssembly.Module(new Uint8Array([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0])));
    } catch (refused) {
      throw new Lacking(words.policy);
    }
    if (typeof DecompressionStream !== 'function') throw new Lacking('DecompressionStream');
    // The program, gzipped in base64 (decoded natively where the browser can).
    const packed = document.getElementById('program').textContent;
    const bytes = Uint8Array.fromBase64
      ? Uint8Array.fromBase64(packed)
      : Uint8Array.from(atob(packed), (c) => c.charCodeAt(0));
    const gunzip = new DecompressionStream('gzip');
    const writer = gunzip.writable.getWriter();
    writer.write(bytes);
    writer.close();
    const unpacked = new Response(gunzip.readable, { headers: { 'Content-Type': 'application/wasm' } });
    // Compiled as it is unpacked, where the browser can.
    return WebAssembly.compileStreaming
      ? WebAssembly.compileStreaming(unpacked)
      : WebAssembly.compile(await unpacked.arrayBuffer());
  };

  if (document.readyState === 'loading') {
    await new Promise((resolve) => document.addEventListener('DOMContentLoaded', resolve));
  }
  try {
    module = await compile();
  } catch (error) {
    if (error instanceof Lacking) {
      show('failed', words.lacks(error.what));
      return;
    }
    show('failed', words.failed + error);
    throw error;
  }
  await run();
})();
