// The built vorlund-meter stopped by real signals while it writes: a file
// being rewritten with its loudness, and its own outputs (CSV, graphs). No
// hidden temporary may stay behind, the original must be as it was, and no
// half-written output may stand under its name.
#include "MeterBinary.h"
#include "RiffTestFiles.h"
#include "TestSignals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string_view>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vorlund::analyzer
{
namespace
{
using namespace vorlund::test;
using namespace vorlund::analyzer::riff;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using namespace std::chrono_literals;

// However busy the machine, a run that has not reached its moment by then
// never will.
constexpr auto patience = 120s;

template <typename Condition>
bool waitUntil (Condition condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for (2ms);
    }
    return true;
}

// The files made in a folder, as the kernel reports them (inotify), so that a
// temporary that lives a fraction of a second is still seen as it appears.
class FolderWatch
{
public:
    explicit FolderWatch (const juce::File& folder)
        : fd (inotify_init1 (IN_CLOEXEC | IN_NONBLOCK)),
          watch (inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_CREATE))
    {
    }
    ~FolderWatch() { close (fd); }

    // The first file made whose name starts so.
    std::optional<std::string> awaitCreated (const std::string& prefix)
    {
        const auto giveUp = std::chrono::steady_clock::now() + patience;
        while (fd >= 0 && watch >= 0 && std::chrono::steady_clock::now() < giveUp)
        {
            pollfd ready{ fd, POLLIN, 0 };
            if (poll (&ready, 1, 100) <= 0)
                continue;
            alignas (inotify_event) char events[1 << 14];
            const auto got = read (fd, events, sizeof (events));
            for (ssize_t at = 0; at < got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (events + at);
                if (event->len > 0 && std::string (event->name).rfind (prefix, 0) == 0)
                    return std::string (event->name);
                at += static_cast<ssize_t> (sizeof (inotify_event) + event->len);
            }
        }
        return std::nullopt;
    }

private:
    int fd;
    int watch;
};

std::vector<std::string> hiddenFilesIn (const juce::File& folder)
{
    std::vector<std::string> names;
    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::no))
        if (entry.getFile().getFileName().startsWithChar ('.'))
            names.push_back (pathOf (entry.getFile()));
    return names;
}

// What identifies a file's bytes and the file itself: a rename over it gives
// another inode.
struct FileContents
{
    std::uint64_t size = 0;
    std::size_t hash = 0; // of its bytes, megabyte by megabyte
    ino_t inode = 0;
    bool operator== (const FileContents&) const = default;
};

FileContents contentsOf (const juce::File& file)
{
    FileContents identity;
    const int fd = open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    struct stat status
    {
    };
    if (fd < 0 || fstat (fd, &status) != 0)
        return identity;
    identity.inode = status.st_ino;
    std::vector<char> buffer (1 << 20);
    for (ssize_t got; (got = read (fd, buffer.data(), buffer.size())) > 0;)
    {
        identity.size += static_cast<std::uint64_t> (got);
        identity.hash =
            identity.hash * 1099511628211u
            ^ std::hash<std::string_view>{}(std::string_view (buffer.data(), static_cast<std::size_t> (got)));
    }
    close (fd);
    return identity;
}

// Writes the bytes at their offsets into a file of the given length; what
// lies between them is a hole, so that a file of hundreds of megabytes is
// made at once and takes no room until something copies it.
void writeSparse (const juce::File& file, const std::vector<std::pair<std::uint64_t, std::string>>& pieces,
                  std::uint64_t length)
{
    const int fd = open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE (fd, 0);
    for (const auto& [offset, bytes] : pieces)
        ASSERT_EQ (pwrite (fd, bytes.data(), bytes.size(), static_cast<off_t> (offset)),
                   static_cast<ssize_t> (bytes.size()));
    ASSERT_EQ (ftruncate (fd, static_cast<off_t> (length)), 0);
    close (fd);
}

class SignalWhileWriting : public ::testing::Test
{
protected:
    // A second of audio and then a large chunk of nothing: measured at once,
    // while the copy of the file that takes its bext chunk lasts.
    juce::File wavWithLargeTrailingChunk (std::uint32_t chunkBytes)
    {
        const auto audio = ProgrammeBuilder (testRate, 2).sine (1.0, -23.0, 997.0).build();
        const auto file = writeAudioFile (folder.path(), "master", audio, testRate, FileFormat::wav);
        auto bytes = loadBytes (file);
        if (bytes.size() % 2 != 0)
            bytes.push_back ('\0');
        bytes += "JUNK" + littleEndian (chunkBytes, 4);
        const auto length = bytes.size() + chunkBytes;
        bytes.replace (4, 4, littleEndian (length - 8, 4));
        writeSparse (file, { { 0, bytes } }, length);
        return file;
    }

    // A FLAC file whose metadata carries padding blocks of 16 MB each,
    // copied whole before its tags are written.
    juce::File flacWithLargePadding (int paddingBlocks)
    {
        const auto audio = ProgrammeBuilder (testRate, 2).sine (1.0, -23.0, 997.0).build();
        const auto file = writeAudioFile (folder.path(), "song", audio, testRate, FileFormat::flac);
        auto bytes = loadBytes (file);
        constexpr std::size_t afterStreamInfo = 4 + 4 + 34;
        constexpr std::uint64_t blockLength = 0xffffff;
        std::string head = bytes.substr (0, afterStreamInfo);
        const bool streamInfoWasLast = (head[4] & 0x80) != 0;
        head[4] = static_cast<char> (head[4] & 0x7f);

        std::vector<std::pair<std::uint64_t, std::string>> pieces{ { 0, head } };
        std::uint64_t at = afterStreamInfo;
        for (int i = 0; i < paddingBlocks; ++i)
        {
            const bool last = streamInfoWasLast && i == paddingBlocks - 1;
            pieces.push_back ({ at, std::string{ static_cast<char> (last ? 0x81 : 0x01), '\xff', '\xff', '\xff' } });
            at += 4 + blockLength;
        }
        const auto rest = bytes.substr (afterStreamInfo);
        pieces.push_back ({ at, rest });
        writeSparse (file, pieces, at + rest.size());
        return file;
    }

    // Runs the meter until the temporary beside `file` appears, stops it
    // there and sends the signal. False when the temporary was already gone
    // by the time the meter stopped (the file was copied too fast to catch).
    bool signalWhileTemporaryExists (const juce::File& file, const std::vector<std::string>& arguments, int signal,
                                     ProcessOutcome& outcome)
    {
        FolderWatch watch (folder.path());
        RunningProcess meter (VORLUND_METER_BINARY, arguments);
        EXPECT_TRUE (meter.started());
        const auto temporary = watch.awaitCreated ("." + file.getFileName().toStdString() + ".vorlund-");
        EXPECT_TRUE (temporary.has_value()) << "no temporary file appeared";
        const bool stopped = meter.pause();
        const bool caught = stopped && temporary.has_value() && folder.path().getChildFile (*temporary).exists();
        if (caught)
            meter.signal (signal);
        meter.resume();
        outcome = meter.wait();
        return caught;
    }

    TemporaryFolder folder;
};

// The signal arrives while the new file is being written beside the
// original: the handler removes it, and the signal still ends the program.
TEST_F (SignalWhileWriting, TheTemporaryOfARewriteIsRemovedAndTheOriginalKept)
{
    const struct
    {
        const char* what;
        int signal;
        bool bext; // else ReplayGain tags into a FLAC file
    } cases[] = {
        { "--write-bext, SIGTERM", SIGTERM, true },
        { "--write-bext, SIGHUP", SIGHUP, true },
        { "--tag, SIGINT", SIGINT, false },
        { "--tag, SIGTERM", SIGTERM, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        bool caught = false;
        // Larger each time the copy outran the test.
        for (int scale = 1; scale <= 4 && !caught; scale *= 2)
        {
            const auto file = c.bext ? wavWithLargeTrailingChunk (static_cast<std::uint32_t> (scale) * (256u << 20))
                                     : flacWithLargePadding (16 * scale);
            const auto before = contentsOf (file);
            const std::vector<std::string> arguments =
                c.bext ? std::vector<std::string>{ "--write-bext", "--no-progress", pathOf (file) }
                       : std::vector<std::string>{ "--tag", "replaygain", "--no-progress", pathOf (file) };

            ProcessOutcome outcome;
            caught = signalWhileTemporaryExists (file, arguments, c.signal, outcome);
            if (caught)
            {
                EXPECT_EQ (outcome.exitCode, 128 + c.signal) << outcome.err;
                EXPECT_EQ (contentsOf (file), before);
            }
            EXPECT_THAT (hiddenFilesIn (folder.path()), IsEmpty());
            file.deleteFile();
        }
        EXPECT_TRUE (caught) << "the meter never stopped while its temporary existed";
    }
}

class SignalDuringAnalysis : public ::testing::Test
{
protected:
    // Silence long enough to be still measuring when the test acts (made at
    // once: a header and a hole).
    juce::File longSilentWav (double minutes)
    {
        const auto frames = static_cast<std::uint32_t> (minutes * 60.0 * testRate);
        const auto dataBytes = frames * 4u;
        const auto format = pcmFormat (2, static_cast<int> (testRate));
        const auto header = "RIFF" + littleEndian (4 + 8 + format.payload.size() + 8 + dataBytes, 4) + "WAVE"
                            + format.id + littleEndian (format.payload.size(), 4) + format.payload + "data"
                            + littleEndian (dataBytes, 4);
        const auto file = folder.path().getChildFile ("long.wav");
        writeSparse (file, { { 0, header } }, header.size() + dataBytes);
        return file;
    }

    juce::File shortFile()
    {
        return writeAudioFile (folder.path(), "short", ProgrammeBuilder (testRate, 2).sine (2.0, -20.0).build(),
                               testRate, FileFormat::wav);
    }

    TemporaryFolder folder;
};

// Stopped after the first file's report, while the second is measured: the
// CSV's temporary is removed, and its name holds nothing new, neither a
// partial table nor, where there was one, anything but the old one.
TEST_F (SignalDuringAnalysis, LeavesNoPartialCsvOrGraph)
{
    const auto first = shortFile();
    const auto second = longSilentWav (30.0);
    const auto csv = folder.path().getChildFile ("loudness.csv");
    const auto graphs = folder.path().getChildFile ("graphs");

    for (const auto signal : { SIGINT, SIGTERM })
    {
        SCOPED_TRACE (signal);
        graphs.deleteRecursively();
        const bool hadOne = signal == SIGTERM;
        if (hadOne)
            csv.replaceWithText ("an older table\n", false, false, "\n");
        else
            csv.deleteFile();

        RunningProcess meter (VORLUND_METER_BINARY, { "--csv", pathOf (csv), "--plot", pathOf (graphs) + "/",
                                                      "--no-progress", pathOf (first), pathOf (second) });
        ASSERT_TRUE (meter.started());
        // The first file reported in full: its graph is in place.
        ASSERT_TRUE (waitUntil ([&graphs] { return graphs.getChildFile ("short.png").existsAsFile(); }));
        ASSERT_TRUE (meter.pause()) << "the second file was measured before the test could stop the meter";
        meter.signal (signal);
        meter.resume();
        const auto outcome = meter.wait();

        EXPECT_EQ (outcome.exitCode, 128 + signal) << outcome.err;
        EXPECT_THAT (outcome.out, Not (HasSubstr ("long.wav\n")));
        EXPECT_EQ (csv.exists(), hadOne);
        if (hadOne)
        {
            EXPECT_EQ (csv.loadFileAsString(), "an older table\n");
        }
        // The second file, being measured, has no graph.
        EXPECT_FALSE (graphs.getChildFile ("long.png").exists());
        EXPECT_THAT (hiddenFilesIn (folder.path()), IsEmpty());
    }
}

// A signal the caller ignores (nohup, a background job) stays ignored: the
// run goes on and its CSV is complete.
TEST_F (SignalDuringAnalysis, AnIgnoredHangupStaysIgnored)
{
    const auto csv = folder.path().getChildFile ("loudness.csv");
    const auto first = pathOf (shortFile());
    bool signalled = false;
    // Longer once if the second file was measured before the test could stop
    // the meter.
    for (const auto minutes : { 3, 30 })
    {
        const auto second = longSilentWav (minutes);
        RunningProcess meter ("/bin/sh", { "-c", "trap '' HUP; exec \"$0\" --csv \"$1\" --no-progress \"$2\" \"$3\"",
                                           VORLUND_METER_BINARY, pathOf (csv), first, pathOf (second) });
        ASSERT_TRUE (meter.started());
        ASSERT_TRUE (waitUntil ([&meter] { return meter.outputSoFar().find ("Integrated") != std::string::npos; }));
        if (!meter.pause())
            continue;
        meter.signal (SIGHUP);
        meter.resume();
        const auto outcome = meter.wait();
        EXPECT_EQ (outcome.exitCode, 0) << outcome.err;
        EXPECT_THAT (csv.loadFileAsString().toStdString(),
                     HasSubstr ("long.wav," + std::to_string (minutes * 60) + ".000,"));
        EXPECT_THAT (hiddenFilesIn (folder.path()), IsEmpty());
        signalled = true;
        break;
    }
    EXPECT_TRUE (signalled) << "the meter was never stopped while it measured";
}

} // namespace
} // namespace vorlund::analyzer
