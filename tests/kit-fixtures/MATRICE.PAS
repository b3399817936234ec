{ Right: the search in a table, as Free Pascal is taught in class. }
program Matrice;
var
  a: array[1..10, 1..10] of longint;
  n, m, x, i, j, k: longint;
begin
  n := 0; m := 0; x := 0; k := 0;
  write('Numar linii ');
  read(n);
  write('Numar coloane ');
  read(m);
  for i := 1 to n do
    for j := 1 to m do
    begin
      write('a[', i, '][', j, ']=');
      read(a[i, j]);
    end;
  write('Cauta elementul ');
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
