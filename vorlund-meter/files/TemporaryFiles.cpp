#include "files/TemporaryFiles.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/random.h>
#include <unistd.h>

namespace vorlund::analyzer
{

namespace
{
// A handful are alive at once (the CSV, a graph, a rewritten file); the
// table is fixed so that the handler reads it without allocating or locking.
constexpr std::size_t slotCount = 32;
constexpr std::size_t pathCapacity = PATH_MAX;

namespace slot_state
{
constexpr int unused = 0;
constexpr int filling = 1;    // its path being copied in; not yet the handler's to read
constexpr int registered = 2; // the handler removes it
constexpr int removing = 3;   // taken by a handler as the program ends; never reused
} // namespace slot_state
using namespace slot_state;

struct TemporarySlot
{
    std::atomic<int> state{ unused };
    char path[pathCapacity];
};

static_assert (std::atomic<int>::is_always_lock_free, "the handler needs lock-free atomics");

std::array<TemporarySlot, slotCount> temporarySlots;

// Registering and forgetting take turns with each other; the handler takes no
// lock and moves a slot only from registered to removing.
std::mutex temporaryTableLock;

int registerPath (const std::string& path)
{
    if (path.size() >= pathCapacity)
    {
        errno = ENAMETOOLONG;
        return -1;
    }
    const std::lock_guard lock (temporaryTableLock);
    for (std::size_t i = 0; i < temporarySlots.size(); ++i)
    {
        auto expected = unused;
        if (!temporarySlots[i].state.compare_exchange_strong (expected, filling))
            continue;
        std::memcpy (temporarySlots[i].path, path.c_str(), path.size() + 1);
        temporarySlots[i].state.store (registered, std::memory_order_release);
        return static_cast<int> (i);
    }
    errno = EMFILE;
    return -1;
}

void releaseSlot (std::size_t i)
{
    // Fails only while a handler is removing it, as the program ends.
    auto expected = registered;
    temporarySlots[i].state.compare_exchange_strong (expected, unused);
}

constexpr std::array cleanupSignals{ SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXFSZ };

// Set once a handler has begun: a file made on another thread from then on is
// removed by its maker. Counted while being made, so that the handler can
// let a maker on another thread finish first.
std::atomic<bool> programEnding{ false };
std::atomic<int> filesBeingMade{ 0 };

void sweepRegisteredFiles()
{
    for (auto& slot : temporarySlots)
    {
        auto expected = registered;
        if (slot.state.compare_exchange_strong (expected, removing, std::memory_order_acquire))
            ::unlink (slot.path);
    }
}

void removeRegisteredFiles (int signalNumber)
{
    const auto savedErrno = errno;
    programEnding.store (true);
    sweepRegisteredFiles();
    // A file being made on another thread now: its maker sees the program
    // ending, or the second sweep finds it. Bounded, since the maker may be
    // the very thread this handler interrupted.
    for (int i = 0; i < 100 && filesBeingMade.load() > 0; ++i)
    {
        const timespec pause{ 0, 1'000'000 };
        ::nanosleep (&pause, nullptr);
    }
    sweepRegisteredFiles();
    // The signal is blocked while its handler runs: raised again with its
    // default action, it ends the program as soon as the handler returns.
    ::signal (signalNumber, SIG_DFL);
    ::raise (signalNumber);
    errno = savedErrno;
}

// A name's ending from the kernel's random source, as mkstemp makes one.
void fillRandomEnding (std::string& pattern)
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::array<unsigned char, 6> random{};
    if (::getrandom (random.data(), random.size(), 0) != static_cast<ssize_t> (random.size()))
    {
        static std::atomic<unsigned> counter{ 0 };
        const auto seed = static_cast<unsigned> (::getpid()) * 2654435761u + counter.fetch_add (7919u);
        for (std::size_t i = 0; i < random.size(); ++i)
            random[i] = static_cast<unsigned char> (seed >> (i * 5));
    }
    for (std::size_t i = 0; i < random.size(); ++i)
        pattern[pattern.size() - random.size() + i] = letters[random[i] % (sizeof (letters) - 1)];
}
} // namespace

void removeTemporaryFilesOnSignals()
{
    static std::once_flag installed;
    std::call_once (installed,
                    []
                    {
                        struct sigaction action
                        {
                        };
                        action.sa_handler = removeRegisteredFiles;
                        sigemptyset (&action.sa_mask);
                        // One handler at a time on a thread, whichever of them comes.
                        for (const auto signalNumber : cleanupSignals)
                            sigaddset (&action.sa_mask, signalNumber);
                        for (const auto signalNumber : cleanupSignals)
                        {
                            struct sigaction previous
                            {
                            };
                            // Ignored (nohup, a shell's background job) or handled by whoever
                            // runs us: theirs to keep.
                            if (::sigaction (signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_DFL
                                && (previous.sa_flags & SA_SIGINFO) == 0)
                                ::sigaction (signalNumber, &action, nullptr);
                        }
                    });
}

int createTemporaryFile (std::string& pattern, int flags)
{
    constexpr std::string_view ending = "XXXXXX";
    if (pattern.size() < ending.size() || pattern.compare (pattern.size() - ending.size(), ending.size(), ending) != 0)
    {
        errno = EINVAL;
        return -1;
    }
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        fillRandomEnding (pattern);
        // Registered first: a signal between the two calls finds no file to
        // remove, or this one. Were the name another's (EEXIST, one chance in
        // 62^6), a signal in that moment would remove that file.
        filesBeingMade.fetch_add (1);
        const auto slot = registerPath (pattern);
        if (slot < 0)
        {
            filesBeingMade.fetch_sub (1);
            return -1;
        }
        const int fd = ::open (pattern.c_str(), O_RDWR | O_CREAT | O_EXCL | flags, 0600);
        const auto why = errno;
        // Made after a handler's sweep: nothing of it may outlive the program.
        if (fd >= 0 && programEnding.load())
            ::unlink (pattern.c_str());
        filesBeingMade.fetch_sub (1);
        if (fd >= 0)
            return fd;
        releaseSlot (static_cast<std::size_t> (slot));
        if (why != EEXIST)
        {
            errno = why;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

void forgetTemporaryFile (const std::string& path)
{
    const std::lock_guard lock (temporaryTableLock);
    for (std::size_t i = 0; i < temporarySlots.size(); ++i)
        if (temporarySlots[i].state.load (std::memory_order_acquire) == registered && path == temporarySlots[i].path)
        {
            releaseSlot (i);
            return;
        }
}

} // namespace vorlund::analyzer
