// Faulty: asks each question once the answer before it is in, so that the
// lines that arrive together with the first are lost. Right as typed.
const readline = require("readline");

const rl = readline.createInterface({ input: process.stdin, output: process.stdout, terminal: false });

function ask(prompt) {
  return new Promise((resolve) => rl.question(prompt, (answer) => resolve(parseInt(answer, 10))));
}

async function main() {
  const n = Math.min(await ask("Numar linii "), 10);
  const m = Math.min(await ask("Numar coloane "), 10);
  const a = [];
  for (let i = 0; i < n; i++) {
    a.push([]);
    for (let j = 0; j < m; j++) {
      a[i].push(await ask("a[" + (i + 1) + "][" + (j + 1) + "]="));
    }
  }
  const x = await ask("Cauta elementul ");
  let found = false;
  for (let i = 0; i < n; i++) {
    for (let j = 0; j < m; j++) {
      if (a[i][j] === x) {
        process.stdout.write("Elementul s-a gasit in linia " + (i + 1) + " si coloana " + (j + 1) + "\n");
        found = true;
      }
    }
  }
  if (!found) {
    process.stdout.write("Nu s-a gasit elementul");
  }
  rl.close();
}

main();
