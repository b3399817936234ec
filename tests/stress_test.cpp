// Hostile standard input, generated from seeds: whatever the bytes, the
// program ends with status 0, writes nothing on standard error and keeps to
// the shape of its dialogue. It does not recompute the answer; the dialogue
// table does that.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <iostream>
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

// Reads the program's output front to back.
class Reader {
public:
    explicit Reader(const std::string& text) : text_(text) {}

    [[nodiscard]] bool at_end() const
    {
        return at_ == text_.size();
    }
    [[nodiscard]] bool rest_is(std::string_view text) const
    {
        return text_.compare(at_, std::string::npos, text) == 0;
    }

    bool take(std::string_view text)
    {
        if (text_.compare(at_, text.size(), text) != 0) {
            return false;
        }
        at_ += text.size();
        return true;
    }

    // A row or column as shown: plain decimal with no leading zero.
    bool number(int& value)
    {
        if (at_end() || text_[at_] < '1' || text_[at_] > '9') {
            return false;
        }
        value = 0;
        while (!at_end() && text_[at_] >= '0' && text_[at_] <= '9' && value < 1000) {
            value = value * 10 + (text_[at_++] - '0');
        }
        return true;
    }

    // "text1" row "text2" column "text3"
    bool position(std::string_view before, std::string_view between, std::string_view after, std::pair<int, int>& at)
    {
        return take(before) && number(at.first) && take(between) && number(at.second) && take(after);
    }

private:
    const std::string& text_;
    std::size_t at_ = 0;
};

struct Rectangle {
    int rows = 0;
    int columns = 0;
};

// The element prompts must ask for a full rectangle of at most 10 x 10 cells,
// row by row. Returns what is wrong, or nothing.
std::optional<std::string> read_prompts(Reader& reader, Rectangle& asked)
{
    std::vector<std::pair<int, int>> cells;
    std::pair<int, int> cell;
    while (reader.position("a[", "][", "]=", cell)) {
        cells.push_back(cell);
    }
    if (reader.take("a[")) {
        return "malformed element prompt";
    }
    const auto total = static_cast<int>(cells.size());
    while (asked.columns < total && cells[static_cast<std::size_t>(asked.columns)].first == 1) {
        ++asked.columns;
    }
    asked.rows = asked.columns == 0 ? 0 : total / asked.columns;
    if (asked.rows > 10 || asked.columns > 10 || asked.rows * asked.columns != total) {
        return "element prompts do not form a rectangle within 10 x 10";
    }
    for (int k = 0; k < total; ++k) {
        if (cells[static_cast<std::size_t>(k)] != std::pair(k / asked.columns + 1, k % asked.columns + 1)) {
            return "element prompts out of row-by-row order";
        }
    }
    return std::nullopt;
}

// Either result lines for cells inside the rectangle, row by row without
// repeats, or the not-found message alone. Returns what is wrong, or nothing.
std::optional<std::string> read_results(Reader& reader, Rectangle asked)
{
    if (reader.rest_is("Nu s-a gasit elementul")) {
        return std::nullopt;
    }
    if (reader.at_end()) {
        return "neither a result line nor the not-found message";
    }
    std::pair<int, int> last(0, 0);
    while (!reader.at_end()) {
        std::pair<int, int> cell;
        if (!reader.position("Elementul s-a gasit in linia ", " si coloana ", "\n", cell)) {
            return "malformed result line";
        }
        if (cell.first > asked.rows || cell.second > asked.columns) {
            return "result outside the grid that was asked for";
        }
        if (cell <= last) {
            return "results out of row-by-row order or repeated";
        }
        last = cell;
    }
    return std::nullopt;
}

// What must hold for any input. Returns what is wrong, or nothing.
std::optional<std::string> misshapen(const std::string& out)
{
    Reader reader(out);
    if (!reader.take("Numar linii ") || !reader.take("Numar coloane ")) {
        return "does not start with the two size prompts";
    }
    Rectangle asked;
    if (auto wrong = read_prompts(reader, asked)) {
        return wrong;
    }
    if (!reader.take("Cauta elementul ")) {
        return "no search prompt after the element prompts";
    }
    return read_results(reader, asked);
}

// Runs one input; a failure names the seed that makes it again.
void expect_sound(const std::string& input, const std::string& replay)
{
    const child::Outcome result = child::run(input);
    const std::optional<std::string> wrong = misshapen(result.out);
    const bool sound = !result.timed_out && result.status == 0 && result.err.empty() && !wrong;
    if (sound) {
        return;
    }
    const std::size_t shown = 300;
    ADD_FAILURE() << replay << "\ninput (" << input.size() << " bytes): \""
                  << child::escape(std::string_view(input).substr(0, shown)) << (input.size() > shown ? "..." : "")
                  << "\"\nexit status " << result.status << ", signal " << result.signal
                  << (result.timed_out ? ", timed out" : "") << "\nshape: " << wrong.value_or("fine") << "\nstdout: \""
                  << child::escape(result.out) << "\"\nstderr: \"" << child::escape(result.err) << "\"";
}

// Seeds are dealt out over a few shards so that ctest can run them side by
// side. Each shard stops at its count or its time, whichever comes first: a
// sanitizer build, where every run costs far more, gets through fewer.
constexpr int shards = 4;
constexpr int runs_per_shard = 500;
constexpr auto time_per_shard = std::chrono::seconds(20);
constexpr std::uint64_t first_seed = 20261215;

class HostileInput : public testing::TestWithParam<int> {};

TEST_P(HostileInput, KeepsToTheDialogue)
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
        expect_sound(hostile_input(seed), "replay with MATRIX_SEARCH_STRESS_SEED=" + std::to_string(seed));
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
        expect_sound(full.substr(0, cut), "cut after " + std::to_string(cut) + " bytes");
    }
}

// The checker itself must reject what the program must never write.
TEST(ShapeCheck, RejectsBrokenDialogues)
{
    const std::string start = "Numar linii Numar coloane ";
    const std::string ask = "Cauta elementul ";
    const std::string none = "Nu s-a gasit elementul";
    const std::string sound[] = {
        start + ask + none,
        start + "a[1][1]=a[1][2]=a[2][1]=a[2][2]=" + ask + "Elementul s-a gasit in linia 2 si coloana 1\n",
    };
    for (const std::string& out : sound) {
        EXPECT_EQ(misshapen(out), std::nullopt) << out;
    }
    const std::string broken[] = {
        "",
        start + ask,
        start + ask + none + "\n",
        start + ask + "Elementul s-a gasit in linia 1 si coloana 1\n",
        start + "a[1][1]=a[1][2]=a[2][1]=" + ask + none,
        start + "a[1][2]=" + ask + none,
        start + "a[1][01]=" + ask + none,
        start + "a[1][1]=a[1][2]=" + ask + "Elementul s-a gasit in linia 1 si coloana 3\n",
        start + "a[1][1]=a[1][2]=" + ask + "Elementul s-a gasit in linia 1 si coloana 2\n" +
            "Elementul s-a gasit in linia 1 si coloana 1\n",
        start + "a[1][1]=" + ask + "Elementul s-a gasit in linia 1 si coloana 1\n" + none,
        start + "a[1][1]=a[1][2]=a[1][3]=a[1][4]=a[1][5]=a[1][6]=a[1][7]=a[1][8]=a[1][9]=a[1][10]=a[1][11]=" + ask +
            none,
    };
    for (const std::string& out : broken) {
        EXPECT_NE(misshapen(out), std::nullopt) << child::escape(out);
    }
}

}  // namespace
