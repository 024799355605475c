#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vorlund::test
{

class TemporaryFolder;

struct ProcessOutcome
{
    int exitCode = -1;
    std::string out;
    std::string err;
    std::size_t peakResidentBytes = 0; // the most memory the program held at once
};

// Runs the program with the arguments, standard input empty, standard output
// and error captured separately, standard error not a terminal.
ProcessOutcome runProcess (const std::string& program, const std::vector<std::string>& arguments);

// The same with the program's memory capped at about maxBytes, so that a
// program that tries to take more fails instead of taking the machine's
// memory. The cap is on address space, or on resident memory and single
// allocations under the sanitizers, which reserve address space by the
// terabyte.
ProcessOutcome runProcessWithMemoryLimit (const std::string& program, const std::vector<std::string>& arguments,
                                          std::size_t maxBytes);

// The same with the bytes of a file on standard input, through a pipe, as in
// `cat file | program`: nothing can be sought, and the length is unknown.
ProcessOutcome runProcessReadingPipe (const std::string& program, const std::vector<std::string>& arguments,
                                      const std::string& inputFile);

// The same with standard error on a pseudo-terminal, as in an interactive shell.
ProcessOutcome runProcessOnTerminal (const std::string& program, const std::vector<std::string>& arguments);

// A program left running while a test acts on it: stops it at a moment it
// has waited for, signals it and waits for its end. Standard input is empty;
// standard output and error go to files that can be read as it runs. One
// still running when this is dropped is killed and reaped.
class RunningProcess
{
public:
    RunningProcess (const std::string& program, const std::vector<std::string>& arguments);
    ~RunningProcess();
    RunningProcess (const RunningProcess&) = delete;
    RunningProcess& operator= (const RunningProcess&) = delete;

    bool started() const noexcept { return pid > 0; }
    pid_t processId() const noexcept { return pid; }
    std::string outputSoFar() const;

    // SIGSTOP, and waits until it has stopped: true when it is stopped,
    // false when it ended first (wait() then gives how).
    bool pause();
    void signal (int number) const;
    void resume() const;

    // Waits for its end. exitCode is 128 + the signal for a program that a
    // signal ended, as a shell gives it.
    ProcessOutcome wait();

private:
    std::unique_ptr<TemporaryFolder> folder;
    std::string outFile, errFile;
    pid_t pid = -1;
    bool ended = false;
    int status = 0;
};

} // namespace vorlund::test
