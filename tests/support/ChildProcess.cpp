/*
 * Runs one program in a forked child and waits for it against a deadline. Captured output goes to
 * temporary files rather than pipes, so the child cannot block on a full pipe while the parent
 * merely polls for its exit; the files are read once it has been reaped. With a terminal on
 * standard error, the parent first drains the terminal, up to the same deadline, and only then
 * waits.
 */
#include "tests/support/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Takes over file and closes it, which also deletes a file made by tmpfile; null gives an empty
// string.
std::string readWhole(std::FILE* file)
{
    std::string text;
    if (!file)
        return text;
    // The child wrote through a descriptor sharing this file's offset, which therefore stands
    // after its output.
    std::rewind(file);
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, count);
    std::fclose(file);
    return text;
}

// In the child, between fork and exec: only async-signal-safe calls.
void placeStream(int fd, ChildSetup::Stream stream, int captured)
{
    switch (stream) {
    case ChildSetup::Stream::Closed:
        ::close(fd);
        return;
    case ChildSetup::Stream::DevNull:
    case ChildSetup::Stream::DevFull: {
        const int opened = ::open(stream == ChildSetup::Stream::DevNull ? "/dev/null" : "/dev/full",
            fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened < 0)
            ::_exit(126);
        // With 0 closed earlier, opening for 1 can return 0: it is copied to 1 and 0 is closed
        // again. When open returns fd itself, closing it would lose the stream just placed.
        if (opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
        return;
    }
    case ChildSetup::Stream::Capture:
        ::dup2(captured, fd);
        return;
    case ChildSetup::Stream::Terminal:
        // forkpty has put the terminal on 0 to 2 already.
        return;
    }
}

} // namespace

ChildResult runChild(const ChildSetup& setup)
{
    // Everything the child needs is made before the fork: another thread may hold a lock.
    std::vector<std::string> texts = setup.arguments;
    // These pointers reach into texts, which must stay unchanged until execve.
    std::vector<char*> argv;
    argv.reserve(texts.size() + 1);
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = setup.environment;
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    char* const* const env = environment.empty() ? environ : envp.data();

    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int outFd = out ? ::fileno(out) : -1;
    const int errFd = err ? ::fileno(err) : -1;
    // Kept away from 0 to 2, which the child rearranges.
    const int keptOut = ::fcntl(outFd, F_DUPFD_CLOEXEC, 3);
    // The close-on-exec flag ends these copies at execve; the ones dup2 puts on 1 and 2 do not
    // inherit it.
    const int keptErr = ::fcntl(errFd, F_DUPFD_CLOEXEC, 3);
    const bool terminal = setup.err == ChildSetup::Stream::Terminal;

    ChildResult result;
    int master = -1;
    pid_t pid = -1;
    if (terminal) {
        winsize size = {};
        size.ws_row = 24;
        size.ws_col = setup.terminalColumns;
        pid = ::forkpty(&master, nullptr, nullptr, &size);
    } else {
        pid = ::fork();
    }
    if (pid == 0) {
        // Groups go first, since giving up root's user id also gives up the right to change them.
        if (setup.group
            && (::setgroups(0, nullptr) != 0 || ::setresgid(*setup.group, *setup.group, *setup.group) != 0))
            ::_exit(124);
        if (setup.user && ::setresuid(*setup.user, *setup.user, *setup.user) != 0)
            ::_exit(124);
        placeStream(STDIN_FILENO, setup.in, -1);
        placeStream(STDOUT_FILENO, setup.out, keptOut);
        placeStream(STDERR_FILENO, setup.err, keptErr);
        ::execve(argv[0], argv.data(), env);
        ::_exit(127);
    }
    ::close(keptOut);
    ::close(keptErr);
    if (pid < 0) {
        std::fclose(out);
        std::fclose(err);
        return result;
    }

    const auto deadline = std::chrono::steady_clock::now() + setup.timeout;
    std::string shown;
    if (terminal) {
        // The terminal's reads end with an error once the program and its output are gone.
        char buffer[4096];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd wait = { master, POLLIN, 0 };
            if (left.count() <= 0 || ::poll(&wait, 1, int(left.count())) <= 0)
                break;
            const ssize_t count = ::read(master, buffer, sizeof buffer);
            if (count <= 0)
                break;
            shown.append(buffer, std::size_t(count));
        }
        ::close(master);
    }
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        // After SIGKILL the blocking waitpid reaps the child, so no zombie stays behind.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            status = -1;
            break;
        }
        ::usleep(10000);
    }
    // An exit with 3 gives 3; death by a signal gives -1, as does a timeout. Failures in the child
    // before the program runs show up here as 124, 126 or 127.
    result.exitCode = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readWhole(out);
    result.err = terminal ? shown : readWhole(err);
    return result;
}
