// matrix-search: asks for a table of whole numbers and a value, then names
// every row and column where the value occurs.

#include <algorithm>
#include <iostream>
// <cstdint> is C++11's; Dev-C++'s GCC 4.9 compiles C++98 by default.
#include <stdint.h>  // NOLINT(modernize-deprecated-headers)

namespace {

// The grid is a fixed 10 x 10 block; sizes typed above it are limited to it.
const int32_t capacity = 10;
typedef int32_t Grid[capacity][capacity];  // NOLINT(modernize-use-using): C++98 has no alias declarations

void search(const Grid& a, int32_t n, int32_t m, int32_t x)
{
    int32_t k = 0;
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < m; ++j) {
            if (a[i][j] == x) {
                ++k;
                // Each match is shown as soon as it is found.
                std::cout << "Elementul s-a gasit in linia " << i + 1 << " si coloana " << j + 1 << std::endl;
            }
        }
    }
    if (k == 0) {
        // No line break: the stream is flushed at exit.
        std::cout << "Nu s-a gasit elementul";
    }
}

}  // namespace

// std::cin stays tied to std::cout, so each prompt is flushed before the
// read that waits for its answer, at a terminal and through a pipe alike.
// Unsynchronised with C stdio, the streams keep buffers of their own instead
// of passing every character through stdio one call at a time: reading costs
// less per byte than scanf, and a number of any length is read in constant
// memory, where scanf keeps all of its digits.
// A read that meets something other than a number stores 0, and one past
// the 32-bit range stores the nearest limit; a read at the end of input, or
// after an earlier failure, returns at once and leaves its target as it was,
// hence everything starts at 0.
int main()
{
    std::ios_base::sync_with_stdio(false);
    Grid a = {};
    int32_t n = 0;
    int32_t m = 0;
    int32_t x = 0;

    std::cout << "Numar linii ";
    std::cin >> n;
    n = std::min(n, capacity);
    std::cout << "Numar coloane ";
    std::cin >> m;
    m = std::min(m, capacity);

    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < m; ++j) {
            std::cout << "a[" << i + 1 << "][" << j + 1 << "]=";
            std::cin >> a[i][j];
        }
    }

    std::cout << "Cauta elementul ";
    std::cin >> x;

    search(a, n, m, x);
    return 0;
}
