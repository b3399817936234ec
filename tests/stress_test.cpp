// Hostile standard input, generated from seeds: whatever the bytes, the
// program writes exactly what a small model of its reading rules says, byte
// for byte, nothing on standard error, and ends with status 0.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <iostream>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "child.hpp"

namespace {

using Rng = std::mt19937_64;

// From the engine's raw output, whose sequence the standard fixes: library
// distributions differ between standard libraries, and a seed must make the
// same input under every one. The slight bias of % does not matter here.
int pick(Rng& rng, int low, int high)
{
    const auto span = static_cast<std::uint64_t>(high - low) + 1;
    return low + static_cast<int>(rng() % span);
}

// The parts of a braced list are made left to right; the operands of + are
// made in an order each compiler chooses, and would draw from the engine in
// that order.
std::string in_order(std::initializer_list<std::string> parts)
{
    std::string text;
    for (const std::string& part : parts) {
        text += part;
    }
    return text;
}

std::string digits(Rng& rng, int length)
{
    std::string text(1, static_cast<char>('1' + pick(rng, 0, 8)));
    while (static_cast<int>(text.size()) < length) {
        text += static_cast<char>('0' + pick(rng, 0, 9));
    }
    return text;
}

std::string sign(Rng& rng)
{
    const std::string_view signs[] = {"", "", "-", "+"};
    return std::string(signs[pick(rng, 0, 3)]);
}

std::string white_space(Rng& rng, int most)
{
    const std::string_view blanks = " \t\n\r\v\f";
    std::string text;
    for (int i = pick(rng, 1, most); i > 0; --i) {
        text += blanks[static_cast<std::size_t>(pick(rng, 0, 5))];
    }
    return text;
}

std::string bytes(Rng& rng, int most)
{
    std::string text;
    for (int i = pick(rng, 0, most); i > 0; --i) {
        text += static_cast<char>(pick(rng, 0, 255));
    }
    return text;
}

// Sizes that matter: none, inside the grid, just past it, far past it, and
// past the 32-bit range on both sides.
std::string size(Rng& rng)
{
    const std::string_view sizes[] = {
        "0",  "-1", "1",       "2",          "3",           "9",          "10",          "11",
        "12", "-7", "1000000", "2147483647", "-2147483648", "2147483648", "-2147483649", "99999999999999999999"};
    if (pick(rng, 0, 3) == 0) {
        return std::to_string(pick(rng, 0, 10));
    }
    return std::string(sizes[pick(rng, 0, std::size(sizes) - 1)]);
}

std::string token(Rng& rng)
{
    switch (pick(rng, 0, 11)) {
        case 0: return in_order({sign(rng), std::to_string(pick(rng, 0, 20))});
        case 1: return size(rng);
        case 2: return in_order({sign(rng), digits(rng, pick(rng, 10, 12))});
        case 3: return in_order({sign(rng), digits(rng, pick(rng, 13, 5000))});
        case 4: return sign(rng);
        case 5: return "+-";
        case 6: return "abc";
        case 7: return "3.5";
        case 8: return "12abc";
        case 9: return "0x1f";
        case 10: return bytes(rng, 8);
        default: {
            // Not {n, c}: that would be a two-character list.
            std::string nuls(static_cast<std::size_t>(pick(rng, 1, 3)), '\0');
            return nuls;
        }
    }
}

// Numbers and junk in any order.
std::string soup(Rng& rng)
{
    std::string text;
    for (int i = pick(rng, 0, 40); i > 0; --i) {
        text += in_order({token(rng), white_space(rng, 3)});
    }
    return text;
}

// Something close to a real dialogue, with few distinct values so that
// matches are common, often cut short or followed by junk.
std::string dialogue(Rng& rng)
{
    std::string text = in_order({size(rng), white_space(rng, 2), size(rng)});
    for (int i = pick(rng, 0, 150); i > 0; --i) {
        text += in_order({white_space(rng, 2), std::to_string(pick(rng, -2, 2))});
    }
    text += in_order({white_space(rng, 2), std::to_string(pick(rng, -2, 2))});
    switch (pick(rng, 0, 3)) {
        case 0: return text.substr(0, static_cast<std::size_t>(pick(rng, 0, static_cast<int>(text.size()))));
        case 1: return in_order({text, white_space(rng, 3), token(rng)});
        default: return text;
    }
}

std::string hostile_input(std::uint64_t seed)
{
    Rng rng(seed);
    switch (pick(rng, 0, 9)) {
        case 0: return "";
        case 1: return bytes(rng, 512);
        case 2: return in_order({std::string(static_cast<std::size_t>(pick(rng, 1, 200000)), ' '), dialogue(rng)});
        case 3: return white_space(rng, 100000);
        case 4:
        case 5: return soup(rng);
        default: return dialogue(rng);
    }
}

// What the program must write for `input`, worked out from its reading rules
// byte by byte. A read either stores a value or stores nothing; a target that
// is never stored holds 0, as every one starts at 0.
class Input {
public:
    explicit Input(std::string_view bytes) : bytes_(bytes) {}

    std::optional<std::int32_t> read()
    {
        if (failed_) {
            return std::nullopt;
        }
        while (at_ < bytes_.size() && std::string_view(" \t\n\r\v\f").find(bytes_[at_]) != std::string_view::npos) {
            ++at_;
        }
        if (at_ == bytes_.size()) {
            failed_ = true;
            return std::nullopt;
        }
        const bool negative = bytes_[at_] == '-';
        if (negative || bytes_[at_] == '+') {
            ++at_;
        }
        const std::size_t first_digit = at_;
        // Past 2^32 the exact value no longer matters, only its side.
        constexpr std::int64_t past = std::int64_t{1} << 32;
        std::int64_t value = 0;
        while (at_ < bytes_.size() && bytes_[at_] >= '0' && bytes_[at_] <= '9') {
            value = std::min(value * 10 + (bytes_[at_++] - '0'), past);
        }
        value = negative ? -value : value;
        using Limits = std::numeric_limits<std::int32_t>;
        const std::int64_t stored = std::clamp(value, std::int64_t{Limits::min()}, std::int64_t{Limits::max()});
        failed_ = at_ == first_digit || stored != value;
        return static_cast<std::int32_t>(stored);
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

// The dialogue, with sizes above 10 taken as 10 (the grid's capacity).
std::string model_output(std::string_view input)
{
    Input in(input);
    std::string out = "Numar linii ";
    const std::int32_t rows = std::min(in.read().value_or(0), 10);
    out += "Numar coloane ";
    const std::int32_t columns = std::min(in.read().value_or(0), 10);
    std::vector<std::int32_t> cells;  // row by row
    for (std::int32_t row = 1; row <= rows; ++row) {
        for (std::int32_t column = 1; column <= columns; ++column) {
            out += in_order({"a[", std::to_string(row), "][", std::to_string(column), "]="});
            cells.push_back(in.read().value_or(0));
        }
    }
    out += "Cauta elementul ";
    const std::int32_t sought = in.read().value_or(0);
    std::string found;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        if (cells[k] == sought) {
            const auto width = static_cast<std::size_t>(columns);
            found += in_order({"Elementul s-a gasit in linia ", std::to_string(k / width + 1), " si coloana ",
                               std::to_string(k % width + 1), "\n"});
        }
    }
    return out + (found.empty() ? "Nu s-a gasit elementul" : found);
}

// The model itself, against answers worked out by hand.
TEST(Model, AnswersKnownDialogues)
{
    const std::string start = "Numar linii Numar coloane ";
    const std::string ask = "Cauta elementul ";
    const std::string none = "Nu s-a gasit elementul";
    const auto at = [](int row, int column) {
        return "Elementul s-a gasit in linia " + std::to_string(row) + " si coloana " + std::to_string(column) + "\n";
    };
    const std::pair<std::string, std::string> known[] = {
        {"", start + ask + none},
        {" \t\n\r\v\f", start + ask + none},
        // The README's example.
        {"2\n3\n5\n7\n5\n1\n5\n9\n5\n",
         start + "a[1][1]=a[1][2]=a[1][3]=a[2][1]=a[2][2]=a[2][3]=" + ask + at(1, 1) + at(1, 3) + at(2, 2)},
        // Every kind of white space between numbers, and both signs.
        {"\v2\f\r1\t+4 -4\n-4", start + "a[1][1]=a[2][1]=" + ask + at(2, 1)},
        // Cut off inside the grid: every prompt still whole, the rest 0.
        {"2 2 4", start + "a[1][1]=a[1][2]=a[2][1]=a[2][2]=" + ask + at(1, 2) + at(2, 1) + at(2, 2)},
        {"1 1 9", start + "a[1][1]=" + ask + none},
        // A letter stores 0; nothing after it is read.
        {"1 3 7 z 7 7", start + "a[1][1]=a[1][2]=a[1][3]=" + ask + at(1, 2) + at(1, 3)},
        {"1 1 - 3", start + "a[1][1]=" + ask + at(1, 1)},
        {"1 2 12abc 0", start + "a[1][1]=a[1][2]=" + ask + at(1, 2)},
        // Past the 32-bit range: the nearest limit, and reading stops.
        {"1 1 2147483647 99999999999999999999 5", start + "a[1][1]=" + ask + at(1, 1)},
        {"1 2 -2147483648 3 -2147483649", start + "a[1][1]=a[1][2]=" + ask + at(1, 1)},
        {"99999999999 4 0", start + ask + none},
        // Above 10: ten.
        {"11 1 1 2 3 4 5 6 7 8 9 10 10 11",
         start + "a[1][1]=a[2][1]=a[3][1]=a[4][1]=a[5][1]=a[6][1]=a[7][1]=a[8][1]=a[9][1]=a[10][1]=" + ask + at(10, 1)},
        {"-1 4 0", start + ask + none},
    };
    for (const auto& [input, output] : known) {
        EXPECT_EQ(model_output(input), output) << "input \"" << child::escape(input) << "\"";
    }
}

// Bytes made readable and cut to `most`.
std::string shown(std::string_view bytes, std::size_t most = 300)
{
    return "\"" + child::escape(bytes.substr(0, most)) + "\"" + (bytes.size() > most ? "..." : "");
}

// Runs one input and compares every byte of the answer with the model's; a
// failure says how to make the input again and where the answers part.
void expect_answer(const std::string& input, const std::string& replay)
{
    const child::Outcome result = child::run(input, child::patience);
    const std::string expected = model_output(input);
    if (!result.timed_out && result.status == 0 && result.err.empty() && result.out == expected) {
        return;
    }
    const auto [part, unused] = std::mismatch(expected.begin(), expected.end(), result.out.begin(), result.out.end());
    const auto from = static_cast<std::size_t>(std::max(part - expected.begin() - 60, std::ptrdiff_t{0}));
    const auto context = [from](std::string_view out) {
        return (from > 0 ? "..." : "") + shown(out.substr(std::min(from, out.size())), 160);
    };
    ADD_FAILURE() << replay << "\ninput (" << input.size() << " bytes): " << shown(input) << "\nexit status "
                  << result.status << ", signal " << result.signal << (result.timed_out ? ", timed out" : "")
                  << "\nstandard error: " << shown(result.err) << "\nstandard output parts from the expected at byte "
                  << part - expected.begin() << " of " << expected.size() << " (got " << result.out.size()
                  << ")\nexpected: " << context(expected) << "\nactual:   " << context(result.out);
}

// Seeds are dealt out over a few shards so that ctest can run them side by
// side. Each shard stops at its count or its time, whichever comes first: a
// sanitizer build, or the program under valgrind or qemu, where every run
// costs far more, gets through fewer.
constexpr int shards = 4;
constexpr int runs_per_shard = 500;
constexpr auto time_per_shard = std::chrono::seconds(20);
constexpr std::uint64_t first_seed = 20261215;

class HostileInput : public testing::TestWithParam<int> {};

TEST_P(HostileInput, AnswersAsTheReadingRulesSay)
{
    const auto shard = static_cast<std::uint64_t>(GetParam());
    std::vector<std::uint64_t> seeds;
    if (const char* const replay = std::getenv("MATRIX_SEARCH_STRESS_SEED")) {
        if (shard != 0) {
            GTEST_SKIP() << "replaying one seed in shard 0";
        }
        seeds.push_back(std::strtoull(replay, nullptr, 10));
    } else {
        for (std::uint64_t k = 0; k < runs_per_shard; ++k) {
            seeds.push_back(first_seed + k * shards + shard);
        }
    }
    const auto stop = child::Clock::now() + time_per_shard;
    std::size_t ran = 0;
    for (const std::uint64_t seed : seeds) {
        if (HasFailure() || child::Clock::now() >= stop) {
            break;
        }
        expect_answer(hostile_input(seed), "replay with MATRIX_SEARCH_STRESS_SEED=" + std::to_string(seed));
        ++ran;
    }
    std::cout << "ran " << ran << " of " << seeds.size() << " inputs\n";
    EXPECT_GT(ran, 0U);
}

INSTANTIATE_TEST_SUITE_P(Shard, HostileInput, testing::Range(0, shards));

// A seed printed by one build must make the same input in any other: the
// same sizes and FNV-1a hashes under libstdc++ and libc++ alike.
TEST(Seeds, MakeTheSameInputUnderEveryStandardLibrary)
{
    const auto fnv1a = [](const std::string& bytes) {
        std::uint64_t hash = 14695981039346656037ULL;
        for (const char c : bytes) {
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
        }
        return hash;
    };
    const std::pair<std::uint64_t, std::pair<std::size_t, std::uint64_t>> known[] = {
        {first_seed, {565, 7762800966283521650ULL}},
        {first_seed + 1, {12, 11560776605717552323ULL}},
        {first_seed + 2, {311, 18352871114930021465ULL}},
    };
    for (const auto& [seed, expected] : known) {
        const std::string input = hostile_input(seed);
        EXPECT_EQ(std::pair(input.size(), fnv1a(input)), expected) << "seed " << seed;
    }
}

// Input cut off after every byte of a dialogue.
TEST(CutInput, EveryCutOfADialogue)
{
    const std::string full = "3 4\n1 -2 3 -4\n+5 6 7 1\n9 1 2 1\n1\n";
    for (std::size_t cut = 0; cut <= full.size() && !HasFailure(); ++cut) {
        expect_answer(full.substr(0, cut), "cut after " + std::to_string(cut) + " bytes");
    }
}

}  // namespace
