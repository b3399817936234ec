// The harness itself: however a child ends, the test must hear it, whatever
// signal handling the test process was started with. Any parent can start it
// with SIGCHLD ignored, which makes children vanish unreaped, or with SIGPIPE
// ignored or blocked, which the program must not inherit.

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "child.hpp"

namespace {

struct Ending {
    const char* script;
    int status;
    int signal;
};

// The test process as an unusual parent would leave it, for one scope.
class Inherited {
public:
    explicit Inherited(void (*sigchld)(int))
    {
        struct sigaction action {};
        action.sa_handler = sigchld;
        sigset_t pipe_only;
        const bool set = sigemptyset(&action.sa_mask) == 0 && sigaction(SIGCHLD, &action, &old_sigchld_) == 0 &&
                         sigemptyset(&pipe_only) == 0 && sigaddset(&pipe_only, SIGPIPE) == 0 &&
                         sigprocmask(SIG_BLOCK, &pipe_only, &old_mask_) == 0;
        EXPECT_TRUE(set) << "could not set the inherited signal handling";
    }
    ~Inherited()
    {
        sigaction(SIGCHLD, &old_sigchld_, nullptr);
        sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
    }
    Inherited(const Inherited&) = delete;
    Inherited& operator=(const Inherited&) = delete;
    Inherited(Inherited&&) = delete;
    Inherited& operator=(Inherited&&) = delete;

private:
    struct sigaction old_sigchld_ {};
    sigset_t old_mask_{};
};

TEST(Harness, HearsHowTheChildEnded)
{
    const Ending endings[] = {
        {"exit 0", 0, 0},
        {"exit 1", 1, 0},
        {"kill -KILL $$", -1, SIGKILL},
        // The child gets SIGPIPE's default action, not this process's.
        {"kill -PIPE $$", -1, SIGPIPE},
    };
    for (void (*sigchld)(int) : {SIG_DFL, SIG_IGN}) {
        const Inherited inherited(sigchld);
        for (const Ending& ending : endings) {
            for (const auto via : {child::Program::Via::pipes, child::Program::Via::terminal}) {
                child::Program program(via, {"/bin/sh", "-c", ending.script});
                program.close_input();
                const child::Outcome result = program.finish(child::patience);
                const std::string context = std::string(ending.script) +
                                            (sigchld == SIG_IGN ? ", SIGCHLD ignored" : ", SIGCHLD default") +
                                            (via == child::Program::Via::terminal ? ", on a terminal" : ", on pipes");
                EXPECT_FALSE(result.timed_out) << context;
                EXPECT_EQ(result.status, ending.status) << context;
                EXPECT_EQ(result.signal, ending.signal) << context;
            }
        }
    }
}

TEST(Harness, ReadsStandardErrorApart)
{
    const child::Outcome result = child::run("", child::patience, {"/bin/sh", "-c", "printf out; printf err >&2"});
    EXPECT_EQ(result.out, "out");
    EXPECT_EQ(result.err, "err");
    EXPECT_EQ(result.status, 0);
}

// A command that never started must not pass for a run that ended well.
// POSIX lets posix_spawn report a failed exec as an error or as a child that
// exits with 127 (glibc does the first, and under qemu-user the second); the
// terminal's fork and exec always does the second.
TEST(Harness, FailsWhenTheChildCannotStart)
{
    for (const auto via : {child::Program::Via::pipes, child::Program::Via::terminal}) {
        const char* const context = via == child::Program::Via::terminal ? "on a terminal" : "on pipes";
        try {
            child::Program program(via, {"/nonexistent/matrix-search"});
            program.close_input();
            const child::Outcome result = program.finish(child::patience);
            EXPECT_FALSE(result.timed_out) << context;
            EXPECT_EQ(result.status, 127) << context;
        } catch (const std::system_error& error) {
            std::cout << context << ": " << error.what() << "\n";
        }
    }
}

}  // namespace
