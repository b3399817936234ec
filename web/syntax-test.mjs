// The page's script must parse in browsers too old to run the page, so that
// it can tell them why: ES2017, without ?., ?? or BigInt literals.
//   node web/syntax-test.mjs web/console.js
import { readFileSync } from 'node:fs';
import { parse } from 'acorn';

const [file] = process.argv.slice(2);
try {
  parse(readFileSync(file, 'utf8'), { ecmaVersion: 2017, sourceType: 'script' });
} catch (error) {
  console.error(`${file}: not ES2017: ${error.message}`);
  process.exit(1);
}
console.log(`${file}: ES2017`);
