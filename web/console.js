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
(async () => {
  const log = document.getElementById('log');
  const form = document.getElementById('send');
  const line = document.getElementById('line');
  const end = document.getElementById('end');
  const again = document.getElementById('again');
  const status = document.getElementById('status');

  // The program, gzipped in base64 (decoded natively where the browser can):
  // compiled as it is unpacked.
  const packed = document.getElementById('program').textContent;
  const bytes = Uint8Array.fromBase64?.(packed) ?? Uint8Array.from(atob(packed), (c) => c.charCodeAt(0));
  const gunzip = new DecompressionStream('gzip');
  const writer = gunzip.writable.getWriter();
  writer.write(bytes);
  writer.close();
  const module = await WebAssembly.compileStreaming(
    new Response(gunzip.readable, { headers: { 'Content-Type': 'application/wasm' } }),
  );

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

  let program; // the running instance's exports
  let typed; // what was sent and not yet read: byte arrays, and EOF for each end of input
  let decoder;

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
      memory().setBigUint64(stat + 8, fd === 0 ? 0x2n : 0x40n, true);
      memory().setBigUint64(stat + 16, 0n, true);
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
        log.append(decoder.decode(buffer, { stream: true }));
        return buffer.length;
      });
      memory().setUint32(written, n, true);
      return ESUCCESS;
    },
    fd_read(fd, iovs, count, read) {
      if (fd !== 0) return EBADF;
      if (program.asyncify_get_state() === REWINDING) {
        program.asyncify_stop_rewind();
      } else if (typed.length === 0) {
        memory().setUint32(DATA, DATA + 8, true);
        memory().setUint32(DATA + 4, DATA_END, true);
        program.asyncify_start_unwind(DATA);
        return ESUCCESS;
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

  const show = (state, words) => {
    document.body.dataset.state = state;
    status.textContent = words;
    const ended = state === 'ended';
    line.disabled = ended;
    end.disabled = ended;
    end.hidden = ended;
    again.hidden = !ended;
    if (ended) again.focus();
    else line.focus();
  };

  // Runs the program until it waits for input or ends.
  const resume = () => {
    try {
      program._start();
    } catch (stop) {
      if (!(stop instanceof Exit)) {
        show('ended', `The program failed: ${stop}`);
        throw stop;
      }
    }
    if (program.asyncify_get_state() === UNWINDING) {
      program.asyncify_stop_unwind();
      show('waiting', '');
      line.scrollIntoView({ block: 'nearest' });
    } else {
      const rest = decoder.decode();
      if (rest) log.append(rest);
      show('ended', 'The program has ended.');
    }
  };

  // Each run is a new instance. What is typed before it reads waits for it.
  const run = async () => {
    typed = [];
    decoder = new TextDecoder();
    log.replaceChildren();
    line.value = '';
    show('running', '');
    program = (await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi })).exports;
    resume();
  };

  // Text typed goes to the program, echoed as a terminal shows it.
  const send = (text) => {
    if (document.body.dataset.state === 'ended') return;
    line.value = '';
    log.append(text);
    typed.push(text === '' ? EOF : new TextEncoder().encode(text));
    if (document.body.dataset.state === 'waiting') {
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
  again.addEventListener('click', run);
  await run();
})();
