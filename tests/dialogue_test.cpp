// Whole runs of the program, from the table in dialogues.txt: bytes on
// standard input, the exact bytes it writes, nothing on standard error, exit
// status 0.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "child.hpp"

namespace {

struct Case {
    std::string name;
    std::string input;
    std::string output;
    std::string fault;  // what is wrong with the table, when it cannot be read
};

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Appends `text` with its escapes resolved; false on an unknown escape.
bool unescape(std::string_view text, std::string& bytes)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        if (++i == text.size()) {
            return false;
        }
        switch (text[i]) {
            case 'n': bytes += '\n'; break;
            case 'r': bytes += '\r'; break;
            case 't': bytes += '\t'; break;
            case 'v': bytes += '\v'; break;
            case 'f': bytes += '\f'; break;
            case '\\': bytes += '\\'; break;
            case 'x': {
                const int high = i + 2 < text.size() ? hex_digit(text[i + 1]) : -1;
                const int low = high >= 0 ? hex_digit(text[i + 2]) : -1;
                if (low < 0) {
                    return false;
                }
                bytes += static_cast<char>(high * 16 + low);
                i += 2;
                break;
            }
            default: return false;
        }
    }
    return true;
}

bool is_name(std::string_view line)
{
    return !line.empty() && std::all_of(line.begin(), line.end(),
                                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Takes one line of the table into `cases`; returns what is wrong with it.
std::string take_line(const std::string& line, std::vector<Case>& cases, std::set<std::string>& names)
{
    if (line.empty() || line[0] == '#' || (line == "<" && !cases.empty())) {
        return "";
    }
    const char mark = line[0];
    if (line.size() > 2 && (mark == '<' || mark == '>') && line[1] == ' ' && !cases.empty()) {
        if (line.back() == ' ' || line.back() == '\t') {
            return R"(a blank at the end of the line: write it \x20)";
        }
        std::string& side = mark == '<' ? cases.back().input : cases.back().output;
        return unescape(std::string_view(line).substr(2), side) ? "" : "unknown escape";
    }
    if (!is_name(line) || !names.insert(line).second) {
        return R"(expected "< ", "> " or a new case's name of letters and digits, not ")" + line + "\"";
    }
    cases.push_back({line, "", "", ""});
    return "";
}

// The whole table, or a single case that names the first fault in it.
std::vector<Case> load(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<Case> cases;
    std::set<std::string> names;
    std::string line;
    std::string fault = file ? "" : "cannot be read";
    int number = 0;
    while (fault.empty() && std::getline(file, line)) {
        ++number;
        fault = take_line(line, cases, names);
    }
    if (fault.empty() && cases.empty()) {
        fault = "no cases";
    }
    if (!fault.empty()) {
        return {{"Table", "", "", std::string(path) + ":" + std::to_string(number) + ": " + fault}};
    }
    return cases;
}

// A failure names the case, not its bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class Dialogue : public testing::TestWithParam<Case> {};

TEST_P(Dialogue, WritesExactlyTheExpectedBytes)
{
    const Case& c = GetParam();
    ASSERT_EQ(c.fault, "");
    const child::Outcome result = child::run(c.input);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.out, c.output);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.signal, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, Dialogue, testing::ValuesIn(load(MATRIX_SEARCH_DIALOGUES)),
                         [](const testing::TestParamInfo<Case>& param) { return param.param.name; });

}  // namespace
