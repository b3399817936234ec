// Whole runs of the program: bytes on standard input, the exact bytes it
// writes, nothing on standard error, exit status 0.

#include <gtest/gtest.h>

#include <string>

#include "child.hpp"

namespace {

const std::string head = "Numar linii Numar coloane ";
const std::string ask = "Cauta elementul ";
const std::string none = "Nu s-a gasit elementul";

std::string prompt(int row, int column)
{
    return "a[" + std::to_string(row) + "][" + std::to_string(column) + "]=";
}

std::string hit(int row, int column)
{
    return "Elementul s-a gasit in linia " + std::to_string(row) + " si coloana " + std::to_string(column) + "\n";
}

// text(row, column) for every cell of a rows x columns grid, row by row.
std::string each_cell(int rows, int columns, std::string (*text)(int, int))
{
    std::string all;
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            all += text(row, column);
        }
    }
    return all;
}

std::string prompts(int rows, int columns)
{
    return each_cell(rows, columns, prompt);
}

std::string hits(int rows, int columns)
{
    return each_cell(rows, columns, hit);
}

// Numbers from..to separated by blanks, each followed by one.
std::string count(int from, int to)
{
    std::string text;
    for (int value = from; value <= to; ++value) {
        text += std::to_string(value) + " ";
    }
    return text;
}

std::string repeat(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

// A whole run, written out in full.
const std::string example_output =
    "Numar linii Numar coloane a[1][1]=a[1][2]=a[1][3]=a[2][1]=a[2][2]=a[2][3]=Cauta elementul "
    "Elementul s-a gasit in linia 1 si coloana 1\n"
    "Elementul s-a gasit in linia 1 si coloana 3\n"
    "Elementul s-a gasit in linia 2 si coloana 2\n";

struct Case {
    const char* name;
    std::string input;
    std::string output;
};

const Case cases[] = {
    // The dialogue and where the value is found.
    {"Example", "2\n3\n5\n7\n5\n1\n5\n9\n5\n", example_output},
    {"AllOnOneLine", "2 3 5 7 5 1 5 9 5", example_output},
    {"MixedWhiteSpace", "\t 2\r\n3\v\f5 7\t5\r\n\n\n 1\f5 \v9\r\n  5 \n", example_output},
    {"OneByOneFound", "1 1 42 42\n", head + prompt(1, 1) + ask + hit(1, 1)},
    {"OneByOneNotFound", "1 1 42 41\n", head + prompt(1, 1) + ask + none},
    {"NoMatchEndsWithoutLineBreak", "2 2 1 2 3 4 5\n", head + prompts(2, 2) + ask + none},
    {"MatchesInRowOrder", "2 5\n1 9 3 4 9\n9 0 9 0 9\n9\n",
     head + prompts(2, 5) + ask + hit(1, 2) + hit(1, 5) + hit(2, 1) + hit(2, 3) + hit(2, 5)},
    {"SameValueTwiceInARow", "1 6 0 8 0 0 8 0 8\n", head + prompts(1, 6) + ask + hit(1, 2) + hit(1, 5)},
    {"EveryCellMatches", "10 10 " + repeat("7 ", 100) + "7\n", head + prompts(10, 10) + ask + hits(10, 10)},
    {"TenByTenStoredRowByRow", "10 10 " + count(1, 100) + "57\n", head + prompts(10, 10) + ask + hit(6, 7)},
    {"ThreeRowsTwoColumns", "3 2 1 2 3 4 5 6 5\n", head + prompts(3, 2) + ask + hit(3, 1)},
    {"TwoRowsThreeColumns", "2 3 1 2 3 4 5 6 6\n", head + prompts(2, 3) + ask + hit(2, 3)},
    {"ZeroMatchesOnlyZeros", "2 2 0 1 -1 0 0\n", head + prompts(2, 2) + ask + hit(1, 1) + hit(2, 2)},
    {"NegativeValues", "2 1 -3 -3 -3\n", head + prompts(2, 1) + ask + hit(1, 1) + hit(2, 1)},
    {"PlusSigns", "+2 +1 +7 -3 +7\n", head + prompts(2, 1) + ask + hit(1, 1)},
    {"LeadingZerosAreDecimal", "002 1 010 -010 10\n", head + prompts(2, 1) + ask + hit(1, 1)},
    {"ExtraInputAfterValueIgnored", "1 1 4 4 9 9 junk\n", head + prompts(1, 1) + ask + hit(1, 1)},

    // Sizes with no element prompts; the later numbers are still read.
    {"ZeroRows", "0 4 7\n", head + ask + none},
    {"ZeroColumns", "3 0 1\n", head + ask + none},
    {"NegativeRows", "-1 4 1\n", head + ask + none},
    {"NegativeColumns", "2 -5 1\n", head + ask + none},
    {"SmallestSizes", "-2147483648 -2147483648 0\n", head + ask + none},

    // Sizes above the grid are limited to its 10 rows and 10 columns; the
    // number after the last element asked for is the value sought.
    {"ElevenRows", "11 3 " + count(1, 30) + "2 31 32 33\n", head + prompts(10, 3) + ask + hit(1, 2)},
    {"ElevenColumns", "2 11 " + count(1, 20) + "20\n", head + prompts(2, 10) + ask + hit(2, 10)},
    {"LargestSizes", "2147483647 2147483647 " + count(1, 100) + "100\n", head + prompts(10, 10) + ask + hit(10, 10)},
    {"LargestRowsOneColumn", "2147483647 1 " + count(1, 10) + "3\n", head + prompts(10, 1) + ask + hit(3, 1)},

    // 32-bit limits: exact, and past them (the nearest limit is stored).
    {"LargestValue", "1 1 2147483647 2147483647\n", head + prompts(1, 1) + ask + hit(1, 1)},
    {"SmallestValue", "1 1 -2147483648 -2147483648\n", head + prompts(1, 1) + ask + hit(1, 1)},
    {"OverflowUp", "1 2 2147483647 5 2147483648\n", head + prompts(1, 2) + ask + hit(1, 1)},
    {"OverflowDown", "1 2 5 -2147483648 -99999999999999999999\n", head + prompts(1, 2) + ask + hit(1, 2)},
    // A failed read leaves every later read failed: the rest stay 0.
    {"OverflowInGridStopsReading", "1 3 99999999999 5 5 5\n", head + prompts(1, 3) + ask + hit(1, 2) + hit(1, 3)},
    {"OverflowingRowsFailColumns", "99999999999 4 1\n", head + ask + none},

    // Not a number where one is due: 0 is stored and reading stops.
    {"LetterForRows", "x 2 2\n", head + ask + none},
    {"LetterForColumns", "2 q 5 5\n", head + ask + none},
    {"LetterInGrid", "1 3 7 z 7 7\n", head + prompts(1, 3) + ask + hit(1, 2) + hit(1, 3)},
    {"LetterForValue", "1 2 0 5 z\n", head + prompts(1, 2) + ask + hit(1, 1)},
    {"LoneMinus", "1 1 - 3\n", head + prompts(1, 1) + ask + hit(1, 1)},
    {"LonePlus", "1 2 4 + 4 4\n", head + prompts(1, 2) + ask + hit(1, 2)},
    {"SignThenBlank", "- 1 1 1\n", head + ask + none},
    {"DecimalPoint", "1 2 3.5 3\n", head + prompts(1, 2) + ask + hit(1, 2)},
    {"TrailingLetters", "1 2 12abc 12\n", head + prompts(1, 2) + ask + hit(1, 2)},
    {"NulByte", std::string("1 2 6 \0 6 6\n", 12), head + prompts(1, 2) + ask + hit(1, 2)},

    // End of input: what was never read stays 0.
    {"NothingAtAll", "", head + ask + none},
    {"OnlyWhiteSpace", " \n\t\r\n", head + ask + none},
    {"EndBeforeColumns", "3\n", head + ask + none},
    {"EndInsideGrid", "2 2 5 6\n", head + prompts(2, 2) + ask + hit(2, 1) + hit(2, 2)},
    {"EndBeforeValue", "1 2 0 4\n", head + prompts(1, 2) + ask + hit(1, 1)},
    {"EndInsideGridNoZero", "2 1 5", head + prompts(2, 1) + ask + hit(2, 1)},
};

class Dialogue : public testing::TestWithParam<Case> {};

TEST_P(Dialogue, WritesExactlyTheExpectedBytes)
{
    const Case& c = GetParam();
    const child::Outcome result = child::run(c.input);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.out, c.output);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.signal, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, Dialogue, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& param) { return param.param.name; });

}  // namespace
