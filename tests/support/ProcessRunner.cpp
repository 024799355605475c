#include "ProcessRunner.h"

#include "TestSignals.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vorlund::test
{

namespace
{
std::vector<char*> argvFor (std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv{ program.data() };
    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));
    argv.push_back (nullptr);
    return argv;
}

int exitCodeOf (int status) { return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status); }

// Waits for the child to end, through any signal this process takes, and
// records how it ended and the most memory it held at once.
void awaitExit (pid_t pid, ProcessOutcome& outcome)
{
    int status = 0;
    rusage usage{};
    while (wait4 (pid, &status, 0, &usage) < 0 && errno == EINTR)
    {
    }
    outcome.exitCode = exitCodeOf (status);
    outcome.peakResidentBytes = static_cast<std::size_t> (usage.ru_maxrss) * 1024; // Linux counts kilobytes
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORLUND_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORLUND_TEST_SANITIZED 1
#endif

// The environment for the child, with the sanitizers' own memory caps added
// where address space cannot be capped.
std::vector<std::string> environmentWithMemoryLimit ([[maybe_unused]] std::size_t maxBytes)
{
    std::vector<std::string> environment;
    for (auto** entry = environ; *entry != nullptr; ++entry)
        environment.emplace_back (*entry);
#ifdef VORLUND_TEST_SANITIZED
    const auto megabytes = std::to_string (maxBytes >> 20);
    const auto caps = "hard_rss_limit_mb=" + megabytes + ":max_allocation_size_mb=" + megabytes;
    for (const std::string name : { "ASAN_OPTIONS", "TSAN_OPTIONS" })
    {
        const auto existing = std::find_if (environment.begin(), environment.end(),
                                            [&name] (const auto& entry) { return entry.rfind (name + "=", 0) == 0; });
        if (existing == environment.end())
            environment.push_back (name + "=" + caps);
        else
            *existing += ":" + caps;
    }
#endif
    return environment;
}

// The program started with nothing on its standard input and its output and
// errors in the two files; its id, or -1 when it cannot be started.
pid_t spawnWithOutputFiles (const std::string& programPath, const std::vector<std::string>& arguments,
                            const std::string& outFile, const std::string& errFile)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = programPath;
    auto argv = argvFor (program, arguments);
    pid_t pid = -1;
    if (posix_spawn (&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy (&actions);
    return pid;
}
} // namespace

ProcessOutcome runProcess (const std::string& programPath, const std::vector<std::string>& arguments)
{
    TemporaryFolder folder;
    const auto outFile = folder.path().getChildFile ("stdout").getFullPathName().toStdString();
    const auto errFile = folder.path().getChildFile ("stderr").getFullPathName().toStdString();

    ProcessOutcome outcome;
    if (const auto pid = spawnWithOutputFiles (programPath, arguments, outFile, errFile); pid > 0)
        awaitExit (pid, outcome);

    outcome.out = juce::File (outFile).loadFileAsString().toStdString();
    outcome.err = juce::File (errFile).loadFileAsString().toStdString();
    return outcome;
}

ProcessOutcome runProcessReadingPipe (const std::string& programPath, const std::vector<std::string>& arguments,
                                      const std::string& inputFile)
{
    TemporaryFolder folder;
    const auto outFile = folder.path().getChildFile ("stdout").getFullPathName().toStdString();
    const auto errFile = folder.path().getChildFile ("stderr").getFullPathName().toStdString();

    int pipeEnds[2] = { -1, -1 };
    ProcessOutcome outcome;
    if (pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return outcome;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::string program = programPath;
    auto argv = argvFor (program, arguments);
    pid_t pid = 0;
    const auto spawned = posix_spawn (&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy (&actions);
    close (pipeEnds[0]);

    if (spawned)
    {
        // A program that stops reading early closes the pipe: the writes then
        // fail (EPIPE, with SIGPIPE ignored here) instead of ending this process.
        const auto previous = signal (SIGPIPE, SIG_IGN);
        juce::FileInputStream input{ juce::File (inputFile) };
        char buffer[1 << 16];
        for (bool open = input.openedOk(); open;)
        {
            const auto got = input.read (buffer, sizeof (buffer));
            if (got <= 0)
                break;
            for (ssize_t written = 0; open && written < got;)
            {
                const auto now = write (pipeEnds[1], buffer + written, static_cast<size_t> (got - written));
                if (now < 0 && errno != EINTR)
                    open = false;
                written += std::max<ssize_t> (now, 0);
            }
        }
        close (pipeEnds[1]);
        signal (SIGPIPE, previous);

        awaitExit (pid, outcome);
    }
    else
    {
        close (pipeEnds[1]);
    }

    outcome.out = juce::File (outFile).loadFileAsString().toStdString();
    outcome.err = juce::File (errFile).loadFileAsString().toStdString();
    return outcome;
}

ProcessOutcome runProcessWithMemoryLimit (const std::string& programPath, const std::vector<std::string>& arguments,
                                          std::size_t maxBytes)
{
    TemporaryFolder folder;
    const auto outFile = folder.path().getChildFile ("stdout").getFullPathName().toStdString();
    const auto errFile = folder.path().getChildFile ("stderr").getFullPathName().toStdString();
    std::string program = programPath;
    auto argv = argvFor (program, arguments);
    auto environment = environmentWithMemoryLimit (maxBytes);
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back (entry.data());
    envp.push_back (nullptr);

    // Everything the child needs is prepared here: between fork and exec
    // only async-signal-safe calls are allowed.
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int in = open ("/dev/null", O_RDONLY);
        const int out = open (outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open (errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0)
            _exit (127);
        dup2 (in, STDIN_FILENO);
        dup2 (out, STDOUT_FILENO);
        dup2 (err, STDERR_FILENO);
#ifndef VORLUND_TEST_SANITIZED
        const rlimit limit{ maxBytes, maxBytes };
        if (setrlimit (RLIMIT_AS, &limit) != 0)
            _exit (127);
#endif
        execve (program.c_str(), argv.data(), envp.data());
        _exit (127);
    }

    ProcessOutcome outcome;
    if (pid < 0)
        return outcome;
    awaitExit (pid, outcome);
    outcome.out = juce::File (outFile).loadFileAsString().toStdString();
    outcome.err = juce::File (errFile).loadFileAsString().toStdString();
    return outcome;
}

ProcessOutcome runProcessOnTerminal (const std::string& programPath, const std::vector<std::string>& arguments)
{
    TemporaryFolder folder;
    const auto outFile = folder.path().getChildFile ("stdout").getFullPathName().toStdString();
    std::string program = programPath;
    auto argv = argvFor (program, arguments);

    int terminal = -1;
    const pid_t pid = forkpty (&terminal, nullptr, nullptr, nullptr);
    if (pid == 0)
    {
        // Child: standard error stays on the terminal, standard output goes to a file.
        const int out = open (outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2 (out, STDOUT_FILENO);
        execv (program.c_str(), argv.data());
        _exit (127);
    }

    ProcessOutcome outcome;
    if (pid < 0)
        return outcome;

    char buffer[4096];
    for (;;)
    {
        const auto got = read (terminal, buffer, sizeof (buffer));
        if (got > 0)
            outcome.err.append (buffer, static_cast<size_t> (got));
        else if (got < 0 && errno == EINTR)
            continue;
        else
            break; // EIO once the child has closed its side
    }
    close (terminal);
    awaitExit (pid, outcome);
    outcome.out = juce::File (outFile).loadFileAsString().toStdString();
    return outcome;
}

RunningProcess::RunningProcess (const std::string& programPath, const std::vector<std::string>& arguments)
    : folder (std::make_unique<TemporaryFolder>()),
      outFile (folder->path().getChildFile ("stdout").getFullPathName().toStdString()),
      errFile (folder->path().getChildFile ("stderr").getFullPathName().toStdString())
{
    pid = spawnWithOutputFiles (programPath, arguments, outFile, errFile);
}

RunningProcess::~RunningProcess()
{
    if (pid > 0 && !ended)
    {
        kill (pid, SIGKILL);
        while (waitpid (pid, &status, 0) < 0 && errno == EINTR)
        {
        }
    }
}

std::string RunningProcess::outputSoFar() const { return juce::File (outFile).loadFileAsString().toStdString(); }

bool RunningProcess::pause()
{
    if (pid <= 0 || ended)
        return false;
    kill (pid, SIGSTOP);
    for (;;)
    {
        const auto waited = waitpid (pid, &status, WUNTRACED);
        if (waited < 0 && errno == EINTR)
            continue;
        if (waited == pid && WIFSTOPPED (status))
            return true;
        // It ended before it could stop; if it cannot be waited for, wait() says so.
        ended = waited == pid;
        return false;
    }
}

void RunningProcess::signal (int number) const
{
    if (pid > 0 && !ended)
        kill (pid, number);
}

void RunningProcess::resume() const { signal (SIGCONT); }

ProcessOutcome RunningProcess::wait()
{
    ProcessOutcome outcome;
    if (pid <= 0)
        return outcome;
    if (ended)
        outcome.exitCode = exitCodeOf (status);
    else
    {
        awaitExit (pid, outcome);
        ended = true;
    }
    outcome.out = outputSoFar();
    outcome.err = juce::File (errFile).loadFileAsString().toStdString();
    return outcome;
}

} // namespace vorlund::test
