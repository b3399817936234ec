// A person at a terminal, or another program on two pipes, answers each
// prompt only once it has been shown: the program must flush every prompt
// before it waits for the answer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child.hpp"

namespace {

struct Step {
    std::string prompt;
    std::string answer;  // typed after the prompt, Enter included
};

const std::vector<Step> example = {
    {"Numar linii ", "2\n"}, {"Numar coloane ", "3\n"}, {"a[1][1]=", "5\n"},
    {"a[1][2]=", "7\n"},     {"a[1][3]=", "5\n"},       {"a[2][1]=", "1\n"},
    {"a[2][2]=", "5\n"},     {"a[2][3]=", "9\n"},       {"Cauta elementul ", "5\n"},
};

const std::string results =
    "Elementul s-a gasit in linia 1 si coloana 1\n"
    "Elementul s-a gasit in linia 1 si coloana 3\n"
    "Elementul s-a gasit in linia 2 si coloana 2\n";

// A terminal echoes what is typed and turns each line break into CR LF.
std::string as_on_terminal(const std::string& text)
{
    std::string shown;
    for (const char c : text) {
        shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return shown;
}

void converse(child::Program::Via via, const std::vector<Step>& steps, const std::string& ending)
{
    const bool terminal = via == child::Program::Via::terminal;
    child::Program program(via);
    std::string expected;
    for (const Step& step : steps) {
        expected += step.prompt;
        ASSERT_TRUE(program.wait_for_output(expected.size(), child::patience))
            << "prompt \"" << step.prompt << "\" not shown while the program waits; shown so far: \""
            << child::escape(program.output()) << "\"";
        ASSERT_EQ(program.output(), expected);
        program.send(step.answer);
        expected += terminal ? as_on_terminal(step.answer) : "";
    }
    expected += terminal ? as_on_terminal(ending) : ending;
    const child::Outcome result = program.finish(child::patience);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
}

TEST(Conversation, AtATerminal)
{
    converse(child::Program::Via::terminal, example, results);
}

TEST(Conversation, ThroughPipes)
{
    converse(child::Program::Via::pipes, example, results);
}

TEST(Conversation, NotFoundAtATerminal)
{
    converse(child::Program::Via::terminal,
             {{"Numar linii ", "1\n"}, {"Numar coloane ", "1\n"}, {"a[1][1]=", "3\n"}, {"Cauta elementul ", "4\n"}},
             "Nu s-a gasit elementul");
}

// Several answers on one line: the prompts they answer follow at once.
TEST(Conversation, AnswersAheadThroughPipes)
{
    converse(child::Program::Via::pipes,
             {{"Numar linii ", "1 2 6\n"}, {"Numar coloane a[1][1]=a[1][2]=", "-6\n"}, {"Cauta elementul ", "-6\n"}},
             "Elementul s-a gasit in linia 1 si coloana 2\n");
}

}  // namespace
