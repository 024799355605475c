#include "ProcessRunner.h"

#include "TestSignals.h"

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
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
} // namespace

ProcessOutcome runProcess (const std::string& programPath, const std::vector<std::string>& arguments)
{
    TemporaryFolder folder;
    const auto outFile = folder.path().getChildFile ("stdout").getFullPathName().toStdString();
    const auto errFile = folder.path().getChildFile ("stderr").getFullPathName().toStdString();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::string program = programPath;
    auto argv = argvFor (program, arguments);
    pid_t pid = 0;
    ProcessOutcome outcome;
    if (posix_spawn (&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0)
    {
        int status = 0;
        waitpid (pid, &status, 0);
        outcome.exitCode = exitCodeOf (status);
    }
    posix_spawn_file_actions_destroy (&actions);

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
    int status = 0;
    waitpid (pid, &status, 0);
    outcome.exitCode = exitCodeOf (status);
    outcome.out = juce::File (outFile).loadFileAsString().toStdString();
    return outcome;
}

} // namespace vorlund::test
