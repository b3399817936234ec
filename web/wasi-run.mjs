// Runs the program inside the page under Node's WASI, on this process's
// standard input, output and error, so that the dialogue table can check the
// very bytes the page carries:
//   node --no-warnings wasi-run.mjs matrix-search-<version>.html
import { readFileSync } from 'node:fs';
import { WASI } from 'node:wasi';
import { gunzipSync } from 'node:zlib';

const page = readFileSync(process.argv[2], 'latin1');
const packed = /<script type="application\/octet-stream" id="program">([^<]*)<\/script>/.exec(page);
if (!packed) throw new Error(`${process.argv[2]}: no program in the page`);
const wasi = new WASI({ version: 'preview1', returnOnExit: true });
const { instance } = await WebAssembly.instantiate(gunzipSync(Buffer.from(packed[1], 'base64')), {
  wasi_snapshot_preview1: wasi.wasiImport,
});
process.exitCode = wasi.start(instance);
