/*
 * Runs a program as a child with a temporary HOME and pipes on its standard input and output, and
 * follows the processes that descend from the test. The test process is made a subreaper first, so
 * orphaned descendants become its children and can still be found and collected. The waiting
 * methods poll until a steady-clock deadline, and the program's exit status is recorded only where
 * it is collected, in reap() or kill(). Destruction kills what is left before the pipes and the
 * folder go.
 */
#include "ProcessSession.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vorlund::test
{

namespace
{
using Clock = std::chrono::steady_clock;

struct Stat
{
    pid_t parent = 0;
    char state = '?';
};

// /proc/<pid>/stat: "pid (name) state ppid ..."; the name may hold spaces and
// parentheses, so the fields are read after its last closing parenthesis.
bool readStat (pid_t pid, Stat& stat)
{
    std::ifstream file ("/proc/" + std::to_string (pid) + "/stat");
    std::string text;
    if (!std::getline (file, text))
        return false;
    const auto close = text.rfind (')');
    if (close == std::string::npos)
        return false;
    // For "12 (a b) S 7 ..." the rest is " S 7 ...", giving state S and parent 7.
    std::istringstream rest (text.substr (close + 1));
    return static_cast<bool> (rest >> stat.state >> stat.parent);
}

std::string commandLineOf (pid_t pid)
{
    std::ifstream file ("/proc/" + std::to_string (pid) + "/cmdline", std::ios::binary);
    std::string text ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    // Arguments are separated by NUL bytes in /proc; with spaces instead, a search text can span
    // several of them.
    std::replace (text.begin(), text.end(), '\0', ' ');
    return text;
}

std::map<pid_t, Stat> allProcesses()
{
    std::map<pid_t, Stat> found;
    if (auto* proc = opendir ("/proc"))
    {
        while (auto* entry = readdir (proc))
        {
            char* end = nullptr;
            const auto pid = static_cast<pid_t> (std::strtol (entry->d_name, &end, 10));
            Stat stat;
            // Skips entries such as "self" that are not wholly numeric, and processes that ended
            // since the folder was read.
            if (pid > 0 && *end == '\0' && readStat (pid, stat))
                found[pid] = stat;
        }
        closedir (proc);
    }
    return found;
}

void becomeSubreaper()
{
    // The static makes the call happen once; the setting then lasts as long as the test process.
    // Without it an orphaned grandchild would usually pass to init and drop out of the walk by
    // parent.
    static const bool done = prctl (PR_SET_CHILD_SUBREAPER, 1) == 0;
    (void) done;
}

// Follows the shell: exit code 3 stays 3, death by SIGKILL (9) gives 137. The result is never
// negative, so a negative exitStatus can mean "not ended yet".
int shellStatusOf (int status) { return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status); }

} // namespace

ProcessSession::ProcessSession (const std::string& programPath, const std::vector<std::string>& arguments)
{
    becomeSubreaper();

    char folder[] = "/tmp/vorlund-session-XXXXXX";
    if (mkdtemp (folder) != nullptr)
        home = folder;

    int input[2]{ -1, -1 };
    int output[2]{ -1, -1 };
    // Close-on-exec keeps the spare pipe ends out of the program. The copies made by dup2 lose the
    // flag, so its standard input and output stay open.
    if (pipe2 (input, O_CLOEXEC) != 0 || pipe2 (output, O_CLOEXEC) != 0)
        return;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, output[1], STDOUT_FILENO);

    std::vector<std::string> environment;
    for (auto** variable = environ; *variable != nullptr; ++variable)
        if (std::strncmp (*variable, "HOME=", 5) != 0)
            environment.emplace_back (*variable);
    environment.push_back ("HOME=" + home);

    std::vector<char*> argv{ const_cast<char*> (programPath.c_str()) };
    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));
    argv.push_back (nullptr);
    // Pointers are taken only now that environment is complete, since adding to it could move the
    // strings.
    std::vector<char*> envp;
    for (auto& variable : environment)
        envp.push_back (variable.data());
    envp.push_back (nullptr);

    if (posix_spawn (&program, programPath.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        program = -1;

    posix_spawn_file_actions_destroy (&actions);
    // Drop this side's copies of the program's ends: while output[1] stayed open here, reading
    // would never report the end of the output.
    close (input[0]);
    close (output[1]);
    toProgram = input[1];
    fromProgram = output[0];
}

ProcessSession::~ProcessSession()
{
    // One pass may not be enough, as a process can start another after the list was taken, and
    // killed ones are collected only in a later round. The pauses add up to about a second at
    // most.
    for (int round = 0; round < 50; ++round)
    {
        reap();
        const auto left = processes();
        if (left.empty())
            break;
        for (const auto& process : left)
            ::kill (process.pid, SIGKILL);
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    if (toProgram >= 0)
        close (toProgram);
    if (fromProgram >= 0)
        close (fromProgram);
    if (!home.empty())
    {
        std::error_code ignored;
        std::filesystem::remove_all (home, ignored);
    }
}

// Consumes lines up to and including the match, so waits must follow the order of the output. With
// "a", "b" and "c" pending, waiting for "b" discards "a" and keeps "c".
bool ProcessSession::waitForLine (const std::string& line, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;)
    {
        for (auto end = pending.find ('\n'); end != std::string::npos; end = pending.find ('\n'))
        {
            const auto got = pending.substr (0, end);
            pending.erase (0, end + 1);
            if (got == line)
                return true;
        }

        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        if (left <= 0 || fromProgram < 0)
            return false;

        pollfd ready{ fromProgram, POLLIN, 0 };
        // A timeout or an interrupted poll goes back to the deadline check above.
        if (poll (&ready, 1, static_cast<int> (left)) <= 0)
            continue;

        char buffer[512];
        const auto got = read (fromProgram, buffer, sizeof (buffer));
        if (got == 0)
            return false;
        if (got > 0)
            pending.append (buffer, static_cast<size_t> (got));
    }
}

void ProcessSession::send (const std::string& line)
{
    const auto text = line + "\n";
    // The program may have gone already; the test sees that in its next wait.
    const auto previous = std::signal (SIGPIPE, SIG_IGN);
    // With SIGPIPE ignored, writing to a closed pipe returns an error instead of ending the test
    // process.
    [[maybe_unused]] const auto written = write (toProgram, text.data(), text.size());
    std::signal (SIGPIPE, previous);
}

std::vector<DescendantProcess> runningDescendants()
{
    const auto all = allProcesses();
    std::vector<pid_t> family{ getpid() };
    std::vector<DescendantProcess> found;

    // The family grows while it is walked, so children of children are reached too; an index stays
    // valid when the vector reallocates. Zombies join the family but are not reported as running.
    for (size_t i = 0; i < family.size(); ++i)
    {
        for (const auto& [pid, stat] : all)
        {
            if (stat.parent != family[i])
                continue;
            family.push_back (pid);
            if (stat.state != 'Z')
                found.push_back ({ pid, commandLineOf (pid) });
        }
    }
    return found;
}

bool ProcessSession::waitForProcess (const std::string& text, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;)
    {
        for (const auto& process : processes())
            if (process.commandLine.find (text) != std::string::npos)
                return true;
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}

bool ProcessSession::waitUntilOnly (const std::vector<pid_t>& allowed, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;)
    {
        // Collect first, so that ended children do not linger as zombies. Allowed processes need
        // not still exist.
        reap();
        auto left = processes();
        std::erase_if (left, [&allowed] (const DescendantProcess& p)
                       { return std::find (allowed.begin(), allowed.end(), p.pid) != allowed.end(); });
        if (left.empty())
            return true;
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}

void ProcessSession::kill (pid_t process)
{
    ::kill (process, SIGKILL);
    int status = 0;
    // Blocks until the process is collected, which works only for a child of this process, adopted
    // orphans included; for others waitpid fails at once.
    if (waitpid (process, &status, 0) == program)
        exitStatus = shellStatusOf (status);
}

// A negative result means the program was not seen to end in time. A recorded status is kept, so
// later calls return it immediately.
int ProcessSession::waitForExit (std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (exitStatus < 0 && Clock::now() <= deadline)
    {
        reap();
        if (exitStatus < 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    return exitStatus;
}

void ProcessSession::reap()
{
    int status = 0;
    // Takes any ended child, adopted orphans included, and stops when none is ready or none is
    // left. Only the program's status is kept, so other code here cannot count on waiting for its
    // own children.
    for (pid_t ended; (ended = waitpid (-1, &status, WNOHANG)) > 0;)
        if (ended == program)
            exitStatus = shellStatusOf (status);
}

std::string describe (const std::vector<DescendantProcess>& processes)
{
    std::string text;
    for (const auto& process : processes)
        text += std::to_string (process.pid) + " " + process.commandLine + "\n";
    return text;
}

} // namespace vorlund::test
