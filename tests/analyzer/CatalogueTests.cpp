// A catalogue as a batch engine checks it: the list read from a file or a
// pipe, shared among workers that do not talk to each other.
#include "MeterBinary.h"
#include "TestSignals.h"

#include "running/Shard.h"
#include "running/WorkerCount.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sched.h>
#include <set>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vorlund::analyzer
{
namespace
{
using namespace vorlund::test;

using ::testing::HasSubstr;

class Catalogue : public ::testing::Test
{
protected:
    // `count` short files of different loudness, named take-N.wav.
    std::vector<std::string> makeFiles (int count)
    {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i)
        {
            const auto audio = ProgrammeBuilder (testRate, 2).sine (0.5, -30.0 + (i % 20), 997.0).build();
            paths.push_back (
                pathOf (writeAudioFile (folder.path(), "take-" + juce::String (i), audio, testRate, FileFormat::wav)));
        }
        return paths;
    }

    // The files, one a line.
    std::string writeListOf (const std::vector<std::string>& paths, const juce::String& name = "list.txt")
    {
        juce::String text;
        for (const auto& path : paths)
            text << path << "\n";
        return pathOf (writeList (name, text));
    }

    std::string resultsPath (const juce::String& name = "results.jsonl")
    {
        return pathOf (folder.path().getChildFile (name));
    }

    juce::File writeList (const juce::String& name, const juce::String& text)
    {
        const auto list = folder.path().getChildFile (name);
        EXPECT_TRUE (list.replaceWithText (text, false, false, nullptr));
        return list;
    }

    TemporaryFolder folder;
};

// The figures of each file in a --json document, by file.
std::map<juce::String, juce::String> figuresByFile (const std::string& jsonDocument)
{
    std::map<juce::String, juce::String> figures;
    const auto document = juce::JSON::parse (juce::String (jsonDocument));
    if (const auto* files = document["files"].getArray())
        for (const auto& file : *files)
            figures[file["file"].toString()] = juce::JSON::toString (file, true);
    return figures;
}

TEST_F (Catalogue, FilesFromAListOrAPipeAreTheFilesOfTheCommandLine)
{
    const auto paths = makeFiles (3);
    const auto onCommandLine = runMeterBinary ({ "--json", paths[0], paths[1], paths[2] });
    ASSERT_EQ (onCommandLine.exitCode, 0) << onCommandLine.err;

    // Blank lines and lines of spaces skipped, a CR LF line end as a LF.
    const auto list = writeList ("list.txt", "\n" + juce::String (paths[0]) + "\r\n  \n" + juce::String (paths[1])
                                                 + "\n\n" + juce::String (paths[2]));
    const auto fromList = runMeterBinary ({ "--json", "--files-from", pathOf (list) });
    EXPECT_EQ (fromList.exitCode, 0) << fromList.err;
    EXPECT_EQ (fromList.out, onCommandLine.out);

    const auto fromPipe = runMeterBinaryReadingPipe ({ "--json", "--files-from", "-" }, list);
    EXPECT_EQ (fromPipe.exitCode, 0) << fromPipe.err;
    EXPECT_EQ (fromPipe.out, onCommandLine.out);

    // The command line's files first, then the list's.
    const auto both = runMeterBinary ({ "--json", paths[2], "--files-from", pathOf (writeList ("two.txt", paths[0])) });
    const auto document = juce::JSON::parse (juce::String (both.out));
    ASSERT_EQ (document["files"].size(), 2) << both.out;
    EXPECT_EQ (document["files"][0]["file"].toString(), juce::String (paths[2]));
    EXPECT_EQ (document["files"][1]["file"].toString(), juce::String (paths[0]));

    const auto missingList = runMeterBinary ({ "--files-from", pathOf (folder.path().getChildFile ("none.txt")) });
    EXPECT_EQ (missingList.exitCode, 2);
    EXPECT_THAT (missingList.err, HasSubstr ("cannot read " + pathOf (folder.path().getChildFile ("none.txt"))
                                             + ": No such file or directory"));
}

TEST_F (Catalogue, ShardsTakeEveryFileOnceWithTheFiguresOfOneRun)
{
    const auto paths = makeFiles (24);
    juce::String listText;
    for (const auto& path : paths)
        listText << path << "\n";
    const auto list = pathOf (writeList ("list.txt", listText));

    const auto whole = runMeterBinary ({ "--json", "--files-from", list });
    ASSERT_EQ (whole.exitCode, 0) << whole.err;
    const auto wholeFigures = figuresByFile (whole.out);
    ASSERT_EQ (wholeFigures.size(), paths.size());

    std::map<juce::String, juce::String> joined;
    for (int k = 1; k <= 4; ++k)
    {
        const auto share = runMeterBinary ({ "--json", "--files-from", list, "--shard", std::to_string (k) + "/4" });
        ASSERT_EQ (share.exitCode, 0) << share.err;
        const auto figures = figuresByFile (share.out);
        EXPECT_FALSE (figures.empty()) << "share " << k;
        for (const auto& [file, figure] : figures)
            EXPECT_TRUE (joined.emplace (file, figure).second) << file << " taken twice";
    }
    EXPECT_EQ (joined, wholeFigures);
}

// A results file's lines, each parsed; a line that does not parse is a void var.
std::vector<juce::var> resultLines (const std::string& path, bool* endsWithLineEnd = nullptr)
{
    std::ifstream in (path, std::ios::binary);
    const std::string text ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    if (endsWithLineEnd != nullptr)
        *endsWithLineEnd = text.empty() || text.back() == '\n';
    std::vector<juce::var> lines;
    for (const auto& line : juce::StringArray::fromLines (juce::String::fromUTF8 (text.data(), int (text.size()))))
        if (line.isNotEmpty())
            lines.push_back (juce::JSON::parse (line));
    return lines;
}

std::string hexBytesOf (const std::string& bytes)
{
    std::string hex;
    for (const auto c : bytes)
    {
        char two[3];
        std::snprintf (two, sizeof (two), "%02x", static_cast<unsigned char> (c));
        hex += two;
    }
    return hex;
}

// How many lines of the results file name each file.
std::map<juce::String, int> linesByFile (const std::vector<juce::var>& lines)
{
    std::map<juce::String, int> counts;
    for (const auto& line : lines)
        ++counts[line["file"].toString()];
    return counts;
}

TEST_F (Catalogue, ResultsHaveALineForEachFileWithTheMembersOfItsJsonEntry)
{
    auto paths = makeFiles (3);
    paths.push_back (pathOf (folder.path().getChildFile ("missing.wav")));
    auto arguments = std::vector<std::string>{ "--json", "--spec", "ebu-r128", "--results", resultsPath() };
    arguments.insert (arguments.end(), paths.begin(), paths.end());
    const auto run = runMeterBinary (arguments);
    EXPECT_EQ (run.exitCode, 2) << run.err;

    const auto document = juce::JSON::parse (juce::String (run.out));
    bool wholeLines = false;
    const auto lines = resultLines (resultsPath(), &wholeLines);
    EXPECT_TRUE (wholeLines);
    ASSERT_EQ (lines.size(), paths.size());
    for (const auto& line : lines)
    {
        ASSERT_TRUE (line.isObject());
        const auto file = line["file"].toString();
        const auto* entries = document["files"].getArray();
        ASSERT_NE (entries, nullptr);
        const auto entry =
            std::find_if (entries->begin(), entries->end(), [&] (const juce::var& e) { return e["file"] == file; });
        ASSERT_NE (entry, entries->end()) << file;

        // The stamp, then exactly the entry's members.
        auto* members = line.getDynamicObject();
        const bool missing = file.endsWith ("missing.wav");
        EXPECT_EQ (members->hasProperty ("fileSize"), !missing) << file;
        EXPECT_EQ (members->hasProperty ("fileModified"), !missing) << file;
        if (!missing)
        {
            EXPECT_EQ (static_cast<juce::int64> (line["fileSize"]), juce::File (file).getSize());
            EXPECT_NEAR (static_cast<double> (line["exact"]["integratedLufs"]),
                         static_cast<double> (line["integratedLufs"]), 0.005);
        }
        members->removeProperty ("fileSize");
        members->removeProperty ("fileModified");
        members->removeProperty ("exact");
        EXPECT_EQ (juce::JSON::toString (line, true), juce::JSON::toString (*entry, true));
    }
}

// A run that blocks on its last file (standard input, a pipe that no one
// writes) is killed with SIGKILL once the others have their lines; started
// again on the same list, with one file changed and standard input a file,
// it measures only those two, and ends with each file's line once.
TEST_F (Catalogue, AKilledWorkerStartedAgainMeasuresOnlyWhatIsLeft)
{
    const auto files = makeFiles (12);
    auto listed = files;
    listed.push_back ("-");
    const auto list = writeListOf (listed);

    std::vector<std::string> arguments{ VORLUND_METER_BINARY, "--files-from", list,
                                        "--results",          resultsPath(),  "--quiet" };
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);
    int silentInput[2];
    ASSERT_EQ (::pipe (silentInput), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, silentInput[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose (&actions, silentInput[1]);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t worker = 0;
    ASSERT_EQ (posix_spawn (&worker, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy (&actions);
    ::close (silentInput[0]);

    // Wait for every file before standard input, for at most a minute.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes (1);
    while (resultLines (resultsPath()).size() < files.size() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    int status = 0;
    EXPECT_EQ (::waitpid (worker, &status, WNOHANG), 0) << "the worker ended by itself";
    ::kill (worker, SIGKILL);
    ASSERT_EQ (::waitpid (worker, &status, 0), worker);
    ::close (silentInput[1]);
    EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL);
    ASSERT_EQ (resultLines (resultsPath()).size(), files.size());

    // What a kill in the middle of a write would leave.
    {
        std::ofstream torn (resultsPath(), std::ios::binary | std::ios::app);
        torn << "{ \"file\": \"" << files[3] << "\", \"analysed\": tr";
    }
    // One file changes.
    writeAudioFile (folder.path(), "take-5", ProgrammeBuilder (testRate, 2).sine (1.0, -10.0, 997.0).build(), testRate,
                    FileFormat::wav);

    const auto piped = writeAudioFile (folder.path(), "piped", ProgrammeBuilder (testRate, 2).sine (0.5, -23.0).build(),
                                       testRate, FileFormat::wav);
    const auto resumed =
        runMeterBinaryReadingPipe ({ "--files-from", list, "--results", resultsPath(), "--quiet" }, piped);
    EXPECT_EQ (resumed.exitCode, 0) << resumed.err;
    EXPECT_THAT (resumed.err, HasSubstr ("cut off a torn last line"));
    EXPECT_THAT (resumed.out, HasSubstr ("13 files"));

    bool wholeLines = false;
    const auto lines = resultLines (resultsPath(), &wholeLines);
    EXPECT_TRUE (wholeLines);
    ASSERT_EQ (lines.size(), listed.size() + 1); // take-5 twice, as it was and as it is
    for (const auto& line : lines)
        EXPECT_TRUE (line.isObject() && static_cast<bool> (line["analysed"]));
    auto expected = std::map<juce::String, int>{};
    for (const auto& path : listed)
        expected[juce::String (path)] = 1;
    expected[juce::String (files[5])] = 2;
    EXPECT_EQ (linesByFile (lines), expected);
    const auto& lastTake5 = *std::find_if (
        lines.rbegin(), lines.rend(), [&] (const juce::var& line) { return line["file"] == juce::String (files[5]); });
    EXPECT_NEAR (static_cast<double> (lastTake5["durationSeconds"]), 1.0, 1.0e-9) << "take-5 as it is now";

    // Nothing is left of the files: a third run adds no line.
    const auto again =
        runMeterBinary ({ "--files-from", writeListOf (files, "files.txt"), "--results", resultsPath(), "--quiet" });
    EXPECT_EQ (again.exitCode, 0) << again.err;
    EXPECT_THAT (again.out, HasSubstr ("12 files"));
    EXPECT_EQ (resultLines (resultsPath()).size(), lines.size());
}

TEST_F (Catalogue, FourWorkersResultsSummariseAsOneRun)
{
    auto paths = makeFiles (30);
    paths.push_back (pathOf (folder.path().getChildFile ("missing.wav")));
    // Too loud, and its peak over the delivery standard's ceiling.
    paths.push_back (pathOf (writeAudioFile (
        folder.path(), "hot", ProgrammeBuilder (testRate, 2).sine (0.5, -0.5).build(), testRate, FileFormat::wav)));
    const auto list = writeListOf (paths);

    // The shares judge nothing; their summary is judged as it is read. One
    // results file's name is not UTF-8, as a worker's host name may make it.
    std::vector<std::string> shares;
    for (int k = 1; k <= 4; ++k)
    {
        shares.push_back (pathOf (folder.path()) + "/share-" + std::to_string (k) + (k == 2 ? "-\xff" : "") + ".jsonl");
        const auto share = runMeterBinary (
            { "--files-from", list, "--shard", std::to_string (k) + "/4", "--results", shares.back(), "--quiet" });
        EXPECT_EQ (share.exitCode, shardTakes ({ k, 4 }, paths[30]) ? 2 : 0) << share.err;
    }

    for (const auto& judge : std::vector<std::vector<std::string>>{ { "--spec", "ebu-r128" }, { "--target", "-20" } })
    {
        auto single = std::vector<std::string>{ "--files-from", list, "--quiet" };
        single.insert (single.end(), judge.begin(), judge.end());
        const auto one = runMeterBinary (single);

        std::vector<std::string> summarise{ "--summarise-results" };
        summarise.insert (summarise.end(), judge.begin(), judge.end());
        summarise.insert (summarise.end(), shares.begin(), shares.end());
        const auto joined = runMeterBinary (summarise);
        EXPECT_EQ (joined.out, one.out);
        EXPECT_EQ (joined.err, "");
        EXPECT_EQ (joined.exitCode, one.exitCode);
        EXPECT_EQ (one.exitCode, 2) << "a missing file outranks a failure";
        EXPECT_THAT (one.out, HasSubstr ("32 files, 0:00:16 of audio"));
        EXPECT_THAT (one.out, HasSubstr ("missing.wav: no such file"));
    }

    // The failures with their reasons, against the delivery standard and then a target.
    const auto spec = runMeterBinary ({ "--files-from", list, "--quiet", "--spec", "ebu-r128" });
    EXPECT_THAT (spec.out, HasSubstr ("Catalogue, EBU R 128 (-23 LUFS +-0.5 LU, -1 dBTP)"));
    EXPECT_THAT (spec.out,
                 HasSubstr ("take-19.wav: integrated -11.0 LUFS, +12.0 LU from -23 LUFS (tolerance +-0.5 LU)\n"));
    EXPECT_THAT (spec.out, HasSubstr ("hot.wav: integrated -0.5 LUFS, +22.5 LU from -23 LUFS (tolerance +-0.5 LU); "
                                      "true peak -0.5 dBTP, over the ceiling of -1.0 dBTP\n"));
    const auto target = runMeterBinary ({ "--files-from", list, "--quiet", "--target", "-20", "--tolerance", "0.5" });
    EXPECT_THAT (target.out, HasSubstr ("from the target (tolerance +-0.5 LU)"));
}

// Each file that cannot be measured has its line with its reason, the others
// are measured, and the run exits with 2. A name that is not UTF-8 has its
// bytes beside it; a resumed run tries again only the file that was missing.
TEST_F (Catalogue, BadInputIsALineWithItsReasonAndTheRunGoesOn)
{
    const auto good = makeFiles (1).front();
    const auto folderPath = pathOf (folder.path());
    const auto broken = pathOf (folder.path().getChildFile ("broken.wav"));
    {
        // A WAV header that promises more audio than follows it.
        juce::MemoryBlock bytes;
        juce::File (good).loadFileAsData (bytes);
        juce::File (broken).replaceWithData (bytes.getData(), bytes.getSize() / 2);
    }
    const auto notAudio = pathOf (writeList ("notes.wav", "these are notes, not audio\n"));
    const auto emptyFolder = folderPath + "/nothing-here";
    ASSERT_TRUE (juce::File (emptyFolder).createDirectory());
    const std::string latin1Name = folderPath + "/caf\xe9.wav"; // "café" in Latin-1
    {
        juce::MemoryBlock bytes;
        juce::File (good).loadFileAsData (bytes);
        const int descriptor = ::open (latin1Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE (descriptor, 0);
        ASSERT_EQ (::write (descriptor, bytes.getData(), bytes.getSize()), static_cast<ssize_t> (bytes.getSize()));
        ::close (descriptor);
    }
    const auto missing = folderPath + "/missing.wav";
    const auto list = writeListOf ({ good, missing, broken, notAudio, emptyFolder, latin1Name, good });

    const auto run = runMeterBinary ({ "--files-from", list, "--results", resultsPath(), "--json" });
    EXPECT_EQ (run.exitCode, 2) << run.err;
    const auto lines = resultLines (resultsPath());
    ASSERT_EQ (lines.size(), 7u);

    std::map<juce::String, juce::var> byName;
    for (const auto& line : lines)
        byName[line["file"].toString()
               + (static_cast<bool> (line.getProperty ("listedBefore", false)) ? " again" : "")] = line;
    const auto shown =
        juce::String (folderPath) + "/caf" + juce::String (juce::CharPointer_UTF8 ("\xef\xbf\xbd")) + ".wav";
    struct Expected
    {
        juce::String file;
        bool analysed;
        const char* reason;
    };
    for (const auto& [file, analysed, reason] : std::vector<Expected>{
             { good, true, "" },
             { missing, false, "no such file" },
             { broken, false, "truncated" },
             { notAudio, false, "" },
             { emptyFolder, false, "is a folder without audio files" },
             { shown, false, "its name is not UTF-8" },
             { juce::String (good) + " again", false, "is listed more than once; measured where it is listed first" } })
    {
        ASSERT_TRUE (byName.contains (file)) << file;
        const auto& line = byName[file];
        EXPECT_EQ (static_cast<bool> (line["analysed"]), analysed) << file;
        EXPECT_THAT (line["error"].toString().toStdString(), HasSubstr (reason)) << file;
        EXPECT_EQ (line["error"].toString().isNotEmpty(), !analysed) << file;
    }
    EXPECT_EQ (byName[shown]["fileBytes"].toString(), juce::String (hexBytesOf (latin1Name)));

    // --json says the same of the name that is not UTF-8.
    const auto document = juce::JSON::parse (juce::String (run.out));
    bool jsonHasTheBytes = false;
    for (const auto& entry : *document["files"].getArray())
        jsonHasTheBytes = jsonHasTheBytes || entry["fileBytes"].toString() == juce::String (hexBytesOf (latin1Name));
    EXPECT_TRUE (jsonHasTheBytes) << run.out;

    // Started again: only what may have appeared since is tried again, the
    // missing file and the folder without audio files.
    const auto again = runMeterBinary ({ "--files-from", list, "--results", resultsPath(), "--quiet" });
    EXPECT_EQ (again.exitCode, 2);
    EXPECT_EQ (again.err, "vorlund-meter: " + missing + ": no such file\nvorlund-meter: " + emptyFolder
                              + ": is a folder without audio files\n");
    EXPECT_EQ (resultLines (resultsPath()).size(), 9u);
    EXPECT_THAT (again.out, HasSubstr ("7 files"));
    EXPECT_THAT (again.out, HasSubstr ("Not measured  6"));

    // A name that is not UTF-8 on the command line is the same.
    const auto named = runMeterBinary ({ "--json", latin1Name });
    EXPECT_EQ (named.exitCode, 2);
    EXPECT_THAT (named.out, HasSubstr ("\"fileBytes\": \"" + hexBytesOf (latin1Name) + "\""));
}

TEST (ShardHash, FixedFnv1a64AndSharesOfAboutTheSameSize)
{
    // The published FNV-1a 64 test values: the same hash on every machine.
    EXPECT_EQ (fnv1a64 (""), 0xcbf29ce484222325ull);
    EXPECT_EQ (fnv1a64 ("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ (fnv1a64 ("foobar"), 0x85944171f73967e8ull);

    // Paths as an archive names them, differing in a digit or two.
    for (const int count : { 2, 3, 4, 7, 16 })
    {
        std::vector<int> shares (static_cast<std::size_t> (count));
        constexpr int files = 20000;
        for (int i = 0; i < files; ++i)
        {
            const auto path = "/archive/2019/show-" + std::to_string (i) + "/programme.wav";
            int takers = 0;
            for (int k = 1; k <= count; ++k)
                if (shardTakes ({ k, count }, path))
                {
                    ++takers;
                    ++shares[static_cast<std::size_t> (k - 1)];
                }
            ASSERT_EQ (takers, 1) << path;
        }
        for (const auto share : shares)
            EXPECT_NEAR (share, files / count, files / count / 10) << count << " shares";
    }
}

// Under a batch engine's CPU mask (taskset, a cgroup's cpuset, Slurm's
// allocation) the workers follow the CPUs the process may use, not the
// machine's count.
TEST (WorkerCount, FollowsTheCpusTheProcessMayUse)
{
    cpu_set_t all;
    ASSERT_EQ (::sched_getaffinity (0, sizeof (all), &all), 0);
    ASSERT_EQ (usableCores(), CPU_COUNT (&all));

    // A mask of fewer CPUs than the process has, when it has more than one.
    cpu_set_t fewer;
    CPU_ZERO (&fewer);
    const int wanted = std::max (1, CPU_COUNT (&all) / 2);
    int taken = 0;
    for (std::size_t cpu = 0; cpu < CPU_SETSIZE && taken < wanted; ++cpu)
        if (CPU_ISSET (cpu, &all))
        {
            CPU_SET (cpu, &fewer);
            ++taken;
        }
    ASSERT_EQ (::sched_setaffinity (0, sizeof (fewer), &fewer), 0);
    const auto underTheMask = usableCores();
    const auto workers = workerCount (0, 1000);
    ASSERT_EQ (::sched_setaffinity (0, sizeof (all), &all), 0);

    EXPECT_EQ (underTheMask, wanted);
    EXPECT_EQ (workers, wanted);
    EXPECT_EQ (workerCount (0, 1), 1);
    EXPECT_EQ (workerCount (3, 1000), 3);
}

} // namespace
} // namespace vorlund::analyzer
