// A catalogue as a batch engine checks it: the list read from a file or a
// pipe, shared among workers that do not talk to each other.
#include "MeterBinary.h"
#include "TestSignals.h"

#include "running/Shard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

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

} // namespace
} // namespace vorlund::analyzer
