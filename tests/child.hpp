// Runs the built matrix-search as a child process, the way its users meet it:
// bytes on standard input, standard output and standard error read back,
// every wait bounded so that a hang fails a test instead of blocking it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace child {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long any wait may last before it counts as a hang. Generous: the
// program may run under valgrind or qemu, which take a while to start.
constexpr Clock::duration patience = 30s;

// What a run came to. Any system call that fails while the child is started,
// talked to or collected throws std::system_error, which fails the test: an
// Outcome always holds a status that waitpid really reported. A command that
// cannot be started either throws, or runs as a child that exits with 127:
// POSIX lets posix_spawn report a failed exec either way, and the terminal's
// child always does the latter.
struct Outcome {
    std::string out;
    std::string err;
    int status = -1;  // exit status when the child exited, else -1
    int signal = 0;   // signal that ended it, else 0
    bool timed_out = false;
};

// The program under test, as its users start it (no arguments), through the
// launcher it runs under, if any (valgrind, qemu).
std::vector<std::string> program_command();

class Program {
public:
    // Standard error is always a pipe; standard input and output are either
    // two pipes or one pseudo-terminal (which echoes what is typed and shows
    // line breaks as CR LF).
    enum class Via { pipes, terminal };

    // Starts `command` (a path, then its arguments) with default handling of
    // every signal that matters here and none blocked, whatever this process
    // inherited.
    explicit Program(Via via, const std::vector<std::string>& command = program_command());
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    Program(Program&&) = delete;
    Program& operator=(Program&&) = delete;

    // Queues bytes for standard input; they go out while the child reads.
    void send(std::string_view bytes);
    // Closes standard input once everything queued has gone out.
    void close_input();
    // Passes bytes both ways until standard output holds `size` bytes.
    // False if that did not happen within `timeout`.
    bool wait_for_output(std::size_t size, Clock::duration timeout);
    [[nodiscard]] const std::string& output() const
    {
        return out_text_;
    }
    // Reads until the child closes its output, then reaps it; a child still
    // running after `timeout` is killed and reported as timed out.
    Outcome finish(Clock::duration timeout);

private:
    bool pump(Clock::time_point deadline, const std::function<bool()>& done);
    void write_pending();
    void read_into(int& fd, std::string& text);
    void close_fd(int& fd);

    pid_t pid_ = -1;
    int in_ = -1;  // on a terminal, in_ and out_ are the same master fd
    int out_ = -1;
    int err_ = -1;
    std::string pending_;
    bool close_when_sent_ = false;
    std::string out_text_;
    std::string err_text_;
};

// One run through pipes: `input` is sent and standard input closed after it.
Outcome run(std::string_view input, Clock::duration timeout = patience,
            const std::vector<std::string>& command = program_command());

// Bytes made readable for a failure message: C escapes for the unprintable.
std::string escape(std::string_view bytes);

}  // namespace child
