const readline = require("readline");
const rl = readline.createInterface({
  input: process.stdin,
  output: process.stdout,
});

// intrebare() intoarce raspunsul ca numar
function intrebare(text) {
  return new Promise((resolve) => {
    rl.question(text, (raspuns) => resolve(Number(raspuns)));
  });
}

async function main() {
  let n = await intrebare("Numar linii ");
  let m = await intrebare("Numar coloane ");
  let a = [];
  for (let i = 1; i <= n; i++) {
    a[i] = [];
    for (let j = 1; j <= m; j++) {
      a[i][j] = await intrebare("a[" + i + "][" + j + "]=");
    }
  }
  let x = await intrebare("Cauta elementul ");
  let gasit = false;
  for (let i = 1; i <= n; i++) {
    for (let j = 1; j <= m; j++) {
      if (a[i][j] == x) {
        console.log("Elementul s-a gasit in linia " + i + " si coloana " + j);
        gasit = true;
      }
    }
  }
  if (gasit == false) {
    process.stdout.write("Nu s-a gasit elementul");
  }
  rl.close();
}

main();
