/*
 * Starts a command as a child process, feeds its standard input, gathers what it writes and
 * collects how it ended. The constructor makes the descriptors and starts the child; send and
 * close_input queue work, and pump moves the bytes in a poll loop that wait_for_output and finish
 * drive up to a deadline. The parent's descriptors are non-blocking, so that loop waits in poll
 * alone, and -1 marks one that is closed. finish comes last: it reaps the child and clears pid_,
 * which the destructor otherwise uses to kill it.
 */
#include "child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#if defined(MATRIX_SEARCH_HAVE_PTY_H)
#include <pty.h>  // Linux
#elif defined(MATRIX_SEARCH_HAVE_UTIL_H)
#include <util.h>  // macOS, NetBSD, OpenBSD
#elif defined(MATRIX_SEARCH_HAVE_LIBUTIL_H)
#include <libutil.h>  // FreeBSD
#endif

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <system_error>
#include <thread>

// POSIX names it, but not every <unistd.h> declares it (macOS's does not).
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace child {

namespace {

// Reads errno, so it must come right after the failed call; code that gets an error as a return
// value stores it in errno first.
[[noreturn]] void fail(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

void set_flag(int fd, int get, int set, int flag)
{
    const int flags = fcntl(fd, get);
    if (flags < 0 || fcntl(fd, set, flags | flag) < 0) {
        fail("fcntl");
    }
}

// pipe2 is not everywhere; nothing else runs a child while a test does.
std::array<int, 2> make_pipe()
{
    std::array<int, 2> ends{-1, -1};
    if (pipe(ends.data()) != 0) {
        fail("pipe");
    }
    for (const int fd : ends) {
        // Without close-on-exec the child would also hold the write end of its own input pipe and
        // never see end of file. The copies made by dup2 do not inherit the flag.
        set_flag(fd, F_GETFD, F_SETFD, FD_CLOEXEC);
    }
    return ends;
}

void close_or_fail(int fd)
{
    // An interrupted close counts as done: on Linux the descriptor is already released, and a
    // second close could hit a new one with the same number.
    if (close(fd) != 0 && errno != EINTR) {
        fail("close");
    }
}

void set_handler(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    if (sigemptyset(&action.sa_mask) != 0 || sigaction(signal, &action, nullptr) != 0) {
        fail("sigaction");
    }
}

// The signals whose inherited handling would change what a test sees: an
// ignored SIGCHLD makes children vanish unreaped (waitpid fails), an ignored
// or blocked SIGPIPE lets a program write on after its reader left.
constexpr std::array<int, 2> reset_signals{SIGCHLD, SIGPIPE};

// In the forked child: only async-signal-safe calls from here on.
[[noreturn]] void exec_in_child(int error_fd, const std::vector<char*>& argv)
{
    sigset_t none;
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    // forkpty has already made the terminal standard input and output, so just standard error is
    // moved. A step that fails skips the rest and leads to exit status 127.
    bool ready = sigemptyset(&none) == 0 && sigemptyset(&default_action.sa_mask) == 0 &&
                 sigprocmask(SIG_SETMASK, &none, nullptr) == 0 && dup2(error_fd, STDERR_FILENO) >= 0;
    // Ignored signals stay ignored across exec, and the constructor has just ignored SIGPIPE.
    for (const int signal : reset_signals) {
        ready = ready && sigaction(signal, &default_action, nullptr) == 0;
    }
    if (ready) {
        execv(argv[0], argv.data());
    }
    constexpr std::string_view message = "matrix-search tests: starting the child failed\n";
    [[maybe_unused]] const auto written = write(STDERR_FILENO, message.data(), message.size());
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise take effect twice.
    _exit(127);
}

// posix_spawn, not fork: it stays cheap when the test process is large, as it
// is under AddressSanitizer. The child gets `in`, `out` and `err` as its
// standard streams.
pid_t spawn(const std::vector<char*>& argv, int in, int out, int err)
{
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    if (const int error = posix_spawn_file_actions_init(&actions); error != 0) {
        errno = error;
        fail("posix_spawn_file_actions_init");
    }
    if (const int error = posix_spawnattr_init(&attributes); error != 0) {
        posix_spawn_file_actions_destroy(&actions);
        errno = error;
        fail("posix_spawnattr_init");
    }
    sigset_t defaults{};
    sigset_t none{};
    int error = sigemptyset(&defaults) == 0 && sigemptyset(&none) == 0 ? 0 : EINVAL;
    for (const int signal : reset_signals) {
        error = error != 0 ? error : (sigaddset(&defaults, signal) == 0 ? 0 : EINVAL);
    }
    // These calls return their error rather than set errno. All six run, and the first error found
    // is the one kept.
    for (const int result : {
             posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO),
             posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO),
             posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO),
             posix_spawnattr_setsigdefault(&attributes, &defaults),
             posix_spawnattr_setsigmask(&attributes, &none),
             posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK),
         }) {
        error = error != 0 ? error : result;
    }
    pid_t pid = -1;
    if (error == 0) {
        error = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        errno = error;
        fail(std::string("posix_spawn ") + argv[0]);
    }
    return pid;
}

}  // namespace

std::vector<std::string> program_command()
{
    return {MATRIX_SEARCH_COMMAND};
}

Program::Program(Via via, const std::vector<std::string>& command)
{
    // This process: children are reaped by waitpid here, and a child that
    // ends before reading all its input must not kill the test.
    set_handler(SIGCHLD, SIG_DFL);
    set_handler(SIGPIPE, SIG_IGN);

    // execv and posix_spawn want mutable pointers with a null after the last. They point into
    // words, which must not change from here on: two words give three entries.
    std::vector<std::string> words = command;
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    const std::array<int, 2> err = make_pipe();
    if (via == Via::terminal) {
        int master = -1;
        pid_ = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid_ < 0) {
            fail("forkpty");
        }
        if (pid_ == 0) {
            exec_in_child(err[1], argv);
        }
        in_ = master;
        out_ = master;
    } else {
        const std::array<int, 2> in = make_pipe();
        const std::array<int, 2> out = make_pipe();
        pid_ = spawn(argv, in[0], out[1], err[1]);
        // The parent drops the child's ends: while it held out[1], reading out_ would never reach
        // end of file.
        close_or_fail(in[0]);
        close_or_fail(out[1]);
        in_ = in[1];
        out_ = out[0];
        set_flag(in_, F_GETFL, F_SETFL, O_NONBLOCK);
    }
    close_or_fail(err[1]);
    err_ = err[0];
    // On a terminal this covers in_ too, being the same descriptor.
    set_flag(out_, F_GETFL, F_SETFL, O_NONBLOCK);
    set_flag(err_, F_GETFL, F_SETFL, O_NONBLOCK);
}

// Only after a failure has been thrown does a child outlive finish(): it is
// stopped and reaped here, and what that says changes nothing.
Program::~Program()
{
    // kill with -1 would signal every process it may reach, hence the test.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int* fd : {&in_, &out_, &err_}) {
        // On a terminal out_ equals in_ and is skipped, so the descriptor is closed once.
        if (*fd >= 0 && (fd == &in_ || *fd != in_)) {
            close(*fd);
        }
    }
}

void Program::close_fd(int& fd)
{
    if (fd < 0) {
        return;
    }
    // Copied first, since the loop sets fd itself to -1. The members are cleared before
    // close_or_fail can throw, so the destructor does not close the number again.
    const int closing = fd;
    // On a terminal, input and output share one descriptor.
    for (int* shared : {&in_, &out_, &err_}) {
        if (*shared == closing) {
            *shared = -1;
        }
    }
    fd = -1;
    close_or_fail(closing);
}

void Program::send(std::string_view bytes)
{
    pending_.append(bytes);
}

void Program::close_input()
{
    close_when_sent_ = true;
    // With nothing queued, pump would not poll in_ and so would never close it. A terminal stays
    // open, because output arrives on the same descriptor.
    if (pending_.empty() && in_ != out_) {
        close_fd(in_);
    }
}

void Program::write_pending()
{
    // May take just a part: of 100000 bytes queued, 65536 accepted leave 34464 for the next round.
    const ssize_t n = write(in_, pending_.data(), pending_.size());
    if (n > 0) {
        pending_.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EPIPE || errno == EIO)) {
        // The child no longer reads: what is left is dropped.
        pending_.clear();
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        fail("write to the child");
    }
    if (pending_.empty() && close_when_sent_ && in_ != out_) {
        close_fd(in_);
    }
}

void Program::read_into(int& fd, std::string& text)
{
    std::array<char, 65536> buffer{};
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n > 0) {
        text.append(buffer.data(), static_cast<std::size_t>(n));
    } else if (n == 0 || (errno == EIO && fd == out_ && in_ == out_)) {
        // End of file; a terminal whose child side has closed says EIO.
        close_fd(fd);
    } else if (errno != EAGAIN && errno != EINTR) {
        fail("read from the child");
    }
}

bool Program::pump(Clock::time_point deadline, const std::function<bool()>& done)
{
    while (!done()) {
        // Rounded down to whole milliseconds, so 0.9 ms left counts as none. done() is tested
        // first, so bytes already here count even after the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || (out_ < 0 && err_ < 0)) {
            return false;
        }
        // Slots: 0 input, 1 output, 2 error; -1 descriptors are ignored by poll.
        std::array<pollfd, 3> fds{{
            {pending_.empty() ? -1 : in_, POLLOUT, 0},
            {out_, POLLIN, 0},
            {err_, POLLIN, 0},
        }};
        if (poll(fds.data(), fds.size(), static_cast<int>(left.count())) < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("poll");
        }
        // Any event counts, not just POLLOUT: a vanished reader can show as POLLERR, and the write
        // then gets EPIPE.
        if (fds[0].revents != 0) {
            write_pending();
        }
        if (fds[1].revents != 0) {
            read_into(out_, out_text_);
        }
        if (fds[2].revents != 0 && err_ >= 0) {
            read_into(err_, err_text_);
        }
    }
    return true;
}

bool Program::wait_for_output(std::size_t size, Clock::duration timeout)
{
    return pump(Clock::now() + timeout, [&] { return out_text_.size() >= size; });
}

Outcome Program::finish(Clock::duration timeout)
{
    const auto deadline = Clock::now() + timeout;
    Outcome outcome;
    // The result is not needed: waitpid below decides whether the child timed out, as a child may
    // close its output and run on.
    pump(deadline, [&] { return out_ < 0 && err_ < 0; });
    int status = 0;
    pid_t reaped = 0;
    const auto wait = [&](int options) {
        while ((reaped = waitpid(pid_, &status, options)) < 0 && errno == EINTR) {
        }
    };
    // waitpid has no timeout, so it is polled; 0 means still running. The first try comes before
    // the clock is read, so a child that has already ended is not reported as timed out.
    for (wait(WNOHANG); reaped == 0 && Clock::now() < deadline; wait(WNOHANG)) {
        std::this_thread::sleep_for(50us);
    }
    if (reaped == 0) {
        outcome.timed_out = true;
        if (kill(pid_, SIGKILL) != 0) {
            fail("kill");
        }
        wait(0);
    }
    if (reaped != pid_) {
        fail("waitpid: the child's status could not be collected");
    }
    // Keeps the destructor from killing a process that has since been given this number.
    pid_ = -1;
    if (WIFEXITED(status)) {
        outcome.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
    outcome.out = out_text_;
    outcome.err = err_text_;
    return outcome;
}

Outcome run(std::string_view input, Clock::duration timeout, const std::vector<std::string>& command)
{
    Program program(Program::Via::pipes, command);
    program.send(input);
    program.close_input();
    // Input and output move in the same loop, so a large input cannot deadlock against a child
    // that is blocked on writing.
    return program.finish(timeout);
}

std::string escape(std::string_view bytes)
{
    std::string text;
    for (const char c : bytes) {
        switch (c) {
            case '\n': text += "\\n"; break;
            case '\r': text += "\\r"; break;
            case '\t': text += "\\t"; break;
            case '\\': text += "\\\\"; break;
            default:
                if (c >= ' ' && c <= '~') {
                    text += c;
                } else {
                    std::array<char, 5> hex{};
                    // The cast turns byte 0xff into \xff, where a negative char would widen to
                    // ffffffff.
                    std::snprintf(hex.data(), hex.size(), "\\x%02x", static_cast<unsigned char>(c));
                    text += hex.data();
                }
        }
    }
    return text;
}

}  // namespace child
