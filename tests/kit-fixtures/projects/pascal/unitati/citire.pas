unit citire;

interface

type
  TMatrice = array[1..10, 1..10] of longint;

procedure citeste(var a: TMatrice; var n, m: longint);

implementation

procedure citeste(var a: TMatrice; var n, m: longint);
var
  i, j: longint;
begin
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
end;

end.
