// Faulty: a semicolon missing, as a student's first try has it.
#include <iostream>
int main()
{
    int n std::cin >> n;
}
