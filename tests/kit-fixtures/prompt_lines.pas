{ Faulty: each size prompt and the search prompt on a line of its own (writeln). }
program Matrice;
var
  a: array[1..10, 1..10] of longint;
  n, m, x, i, j, k: longint;
begin
  n := 0; m := 0; x := 0; k := 0;
  writeln('Numar linii ');
  read(n);
  writeln('Numar coloane ');
  read(m);
  for i := 1 to n do
    for j := 1 to m do
    begin
      write('a[', i, '][', j, ']=');
      read(a[i, j]);
    end;
  writeln('Cauta elementul ');
  read(x);
  for i := 1 to n do
    for j := 1 to m do
      if a[i, j] = x then
      begin
        writeln('Elementul s-a gasit in linia ', i, ' si coloana ', j);
        k := k + 1;
      end;
  if k = 0 then
    write('Nu s-a gasit elementul');
end.
