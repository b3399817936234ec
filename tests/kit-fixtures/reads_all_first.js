// Reads all of its input before it answers, as Node reads: its standard input
// waited on by the event loop (epoll), not by a blocking read. Given an input
// left open, it waits for the end that never comes.
const chunks = [];
process.stdin.on("data", (chunk) => chunks.push(chunk));
process.stdin.on("end", () => {
    const numbers = Buffer.concat(chunks).toString().split(/\s+/).filter(Boolean).map(Number);
    let next = 0;
    const out = [];
    const ask = (prompt) => { out.push(prompt); return numbers[next++] || 0; };
    const n = Math.min(ask("Numar linii "), 10), m = Math.min(ask("Numar coloane "), 10);
    const a = [];
    for (let i = 0; i < n; i++) {
        a.push([]);
        for (let j = 0; j < m; j++) a[i].push(ask(`a[${i + 1}][${j + 1}]=`));
    }
    const x = ask("Cauta elementul ");
    const found = [];
    a.forEach((row, i) => row.forEach((value, j) => {
        if (value === x) found.push(`Elementul s-a gasit in linia ${i + 1} si coloana ${j + 1}\n`);
    }));
    process.stdout.write(out.join("") + (found.length ? found.join("") : "Nu s-a gasit elementul"));
});
