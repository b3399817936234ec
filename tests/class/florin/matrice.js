// Cautare in matrice, citesc cate o linie cu readline
const readline = require('readline');

const rl = readline.createInterface({ input: process.stdin });
const linii = rl[Symbol.asyncIterator]();

async function citeste(mesaj) {
  process.stdout.write(mesaj);
  const { value } = await linii.next();
  return parseInt(value);
}

async function main() {
  const n = await citeste('Numar linii ');
  const m = await citeste('Numar coloane ');
  const a = [];
  for (let i = 0; i < n; i++) {
    a.push([]);
    for (let j = 0; j < m; j++) {
      a[i].push(await citeste('a[' + (i + 1) + '][' + (j + 1) + ']='));
    }
  }
  const x = await citeste('Cauta elementul ');
  let gasit = false;
  for (let i = 0; i < n; i++) {
    for (let j = 0; j < m; j++) {
      if (a[i][j] === x) {
        process.stdout.write('Elementul s-a gasit in linia ' + (i + 1) + ' si coloana ' + (j + 1) + '\n');
        gasit = true;
      }
    }
  }
  if (!gasit) {
    process.stdout.write('Nu s-a gasit elementul');
  }
  rl.close();
}

main();
