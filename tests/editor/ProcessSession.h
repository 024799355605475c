#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace vorlund::test
{

struct DescendantProcess
{
    pid_t pid;
    std::string commandLine;
};

// The processes descending from the test process that still run (not ended).
std::vector<DescendantProcess> runningDescendants();

// One per line: id and command line.
std::string describe (const std::vector<DescendantProcess>& processes);

// One program started by a test, with every process that descends from it.
//
// The test process makes itself the "subreaper" of its descendants, so a
// process whose parent dies is handed to the test rather than to init: every
// process of the session stays findable as a descendant of the test, however
// its parent ended. Whatever is still running when the session ends is killed
// by its id, so that no test leaves processes behind.
class ProcessSession
{
public:
    // Starts the program with the arguments, in a fresh HOME (no saved
    // settings or web caches take part), with standard input and output on
    // pipes to the test.
    ProcessSession (const std::string& program, const std::vector<std::string>& arguments);
    ~ProcessSession();

    pid_t pid() const noexcept { return program; }

    // Waits for a line on the program's standard output; false on time-out or
    // end of output.
    bool waitForLine (const std::string& line, std::chrono::milliseconds timeout);

    // Writes one line to the program's standard input.
    void send (const std::string& line);

    // The running processes of the session.
    std::vector<DescendantProcess> processes() { return runningDescendants(); }

    // Waits until some process of the session has a command line containing
    // the text.
    bool waitForProcess (const std::string& text, std::chrono::milliseconds timeout);

    // Waits until no process of the session runs but those whose ids are
    // listed. Reaps the ones that end.
    bool waitUntilOnly (const std::vector<pid_t>& allowed, std::chrono::milliseconds timeout);

    // Kills the process with SIGKILL and reaps it.
    void kill (pid_t process);

    // The program's exit status (waiting for it), as the shell shows it.
    int waitForExit (std::chrono::milliseconds timeout);

private:
    void reap();

    pid_t program = -1;
    int toProgram = -1;
    int fromProgram = -1;
    std::string pending;
    std::string home;
    int exitStatus = -1;
};

} // namespace vorlund::test
