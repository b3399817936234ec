#include "child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <system_error>
#include <thread>

namespace child {

namespace {

[[noreturn]] void fail(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

void set_nonblocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        fail("fcntl");
    }
}

// In the forked child: only async-signal-safe calls from here on.
[[noreturn]] void exec_program()
{
    // The test process ignores SIGPIPE; the program gets the usual default.
    std::signal(SIGPIPE, SIG_DFL);
    execl(MATRIX_SEARCH_EXE, "matrix-search", static_cast<char*>(nullptr));
    constexpr std::string_view message = "exec " MATRIX_SEARCH_EXE " failed\n";
    [[maybe_unused]] const auto written = write(STDERR_FILENO, message.data(), message.size());
    _exit(127);
}

}  // namespace

Program::Program(Via via)
{
    // A child that ends before reading all its input must not kill the test.
    std::signal(SIGPIPE, SIG_IGN);

    std::array<int, 2> err{};
    if (pipe2(err.data(), O_CLOEXEC) != 0) {
        fail("pipe2");
    }
    if (via == Via::terminal) {
        int master = -1;
        pid_ = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid_ < 0) {
            fail("forkpty");
        }
        if (pid_ == 0) {
            dup2(err[1], STDERR_FILENO);
            exec_program();
        }
        in_ = master;
        out_ = master;
    } else {
        std::array<int, 2> in{};
        std::array<int, 2> out{};
        if (pipe2(in.data(), O_CLOEXEC) != 0 || pipe2(out.data(), O_CLOEXEC) != 0) {
            fail("pipe2");
        }
        // posix_spawn, not fork: it stays cheap when the test process is
        // large, as it is under AddressSanitizer.
        posix_spawn_file_actions_t actions{};
        posix_spawnattr_t attributes{};
        sigset_t defaults{};
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        std::string name = "matrix-search";
        std::array<char*, 2> argv{name.data(), nullptr};
        const int spawned = posix_spawn(&pid_, MATRIX_SEARCH_EXE, &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            errno = spawned;
            fail("posix_spawn " MATRIX_SEARCH_EXE);
        }
        close(in[0]);
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
        set_nonblocking(in_);
    }
    close(err[1]);
    err_ = err[0];
    set_nonblocking(out_);
    set_nonblocking(err_);
}

Program::~Program()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close_fd(in_);
    close_fd(out_);
    close_fd(err_);
}

void Program::close_fd(int& fd)
{
    if (fd < 0) {
        return;
    }
    close(fd);
    // On a terminal, input and output share one descriptor.
    if (&fd != &in_ && in_ == fd) {
        in_ = -1;
    }
    if (&fd != &out_ && out_ == fd) {
        out_ = -1;
    }
    fd = -1;
}

void Program::send(std::string_view bytes)
{
    pending_.append(bytes);
}

void Program::close_input()
{
    close_when_sent_ = true;
    if (pending_.empty() && in_ != out_) {
        close_fd(in_);
    }
}

void Program::write_pending()
{
    const ssize_t n = write(in_, pending_.data(), pending_.size());
    if (n > 0) {
        pending_.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        // The child no longer reads (EPIPE): what is left is dropped.
        pending_.clear();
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
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        // End of file; a terminal whose child side has closed says EIO.
        close_fd(fd);
    }
}

bool Program::pump(Clock::time_point deadline, const std::function<bool()>& done)
{
    while (!done()) {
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
        if (poll(fds.data(), fds.size(), static_cast<int>(left.count())) < 0 && errno != EINTR) {
            fail("poll");
        }
        if (fds[0].revents != 0) {
            write_pending();
        }
        if (fds[1].revents != 0) {
            read_into(out_, out_text_);
        }
        if (fds[2].revents != 0) {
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
    pump(deadline, [&] { return out_ < 0 && err_ < 0; });
    int status = 0;
    pid_t reaped = 0;
    while ((reaped = waitpid(pid_, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(50us);
    }
    if (reaped == 0) {
        outcome.timed_out = true;
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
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

Outcome run(std::string_view input, Clock::duration timeout)
{
    Program program(Program::Via::pipes);
    program.send(input);
    program.close_input();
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
                    std::snprintf(hex.data(), hex.size(), "\\x%02x", static_cast<unsigned char>(c));
                    text += hex.data();
                }
        }
    }
    return text;
}

}  // namespace child
