{ The search, its reading in a unit of its own (unitati/citire.pas). }
program Matrice;
uses citire;
var
  a: TMatrice;
  n, m, x, i, j, k: longint;
begin
  n := 0; m := 0; x := 0; k := 0;
  citeste(a, n, m);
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
