#include "CommandLine.h"

#include <gtest/gtest.h>

namespace vorlund::analyzer
{
namespace
{

TEST (CommandLine, DefaultsForPlainFiles)
{
    const auto parsed = parseCommandLine ({ "a.wav", "b.flac" });
    ASSERT_TRUE (parsed.error.isEmpty());
    const auto& o = parsed.options;
    EXPECT_EQ (o.files, (std::vector<juce::String>{ "a.wav", "b.flac" }));
    EXPECT_DOUBLE_EQ (o.target.lufs, -23.0);
    EXPECT_DOUBLE_EQ (o.target.toleranceLu, 1.0);
    EXPECT_FALSE (o.json || o.demo || o.requireTarget);
    EXPECT_TRUE (o.progress);
    EXPECT_EQ (o.hostBlockSize, 512);
}

TEST (CommandLine, OptionsAnywhereAndValuesThatLookLikeOptions)
{
    const auto parsed =
        parseCommandLine ({ "--json", "mix.wav", "--target", "-14", "--tolerance=0.5", "--block-size", "1024",
                            "--require-target", "--no-progress", "--demo", "--", "--odd-name.wav" });
    ASSERT_TRUE (parsed.error.isEmpty()) << parsed.error;
    const auto& o = parsed.options;
    EXPECT_EQ (o.files, (std::vector<juce::String>{ "mix.wav", "--odd-name.wav" }));
    EXPECT_DOUBLE_EQ (o.target.lufs, -14.0);
    EXPECT_DOUBLE_EQ (o.target.toleranceLu, 0.5);
    EXPECT_EQ (o.hostBlockSize, 1024);
    EXPECT_TRUE (o.json && o.demo && o.requireTarget);
    EXPECT_FALSE (o.progress);
}

TEST (CommandLine, DemoOrHelpNeedsNoFile)
{
    EXPECT_TRUE (parseCommandLine ({ "--demo" }).error.isEmpty());
    EXPECT_TRUE (parseCommandLine ({ "--help" }).options.help);
    EXPECT_TRUE (parseCommandLine ({ "-h" }).error.isEmpty());
    EXPECT_TRUE (parseCommandLine ({ "--version" }).options.version);
}

TEST (CommandLine, AnyTargetBetweenMinus70And0)
{
    for (const auto& [text, value] : std::vector<std::pair<std::string, double>>{
             { "-23", -23.0 }, { "-8", -8.0 }, { "-16.5", -16.5 }, { "0", 0.0 }, { "-70", -70.0 } })
    {
        const auto parsed = parseCommandLine ({ "--target", text, "x.wav" });
        EXPECT_TRUE (parsed.error.isEmpty()) << text;
        EXPECT_DOUBLE_EQ (parsed.options.target.lufs, value);
    }
    for (const std::string text : { "-70.1", "1", "nan", "inf", "-1e999", "-14dB", "" })
        EXPECT_TRUE (parseCommandLine ({ "--target", text, "x.wav" }).error.isNotEmpty()) << text;
}

TEST (CommandLine, LoudnessWritingOptions)
{
    const auto parsed = parseCommandLine ({ "--write-bext", "--tag=ReplayGain", "--dry-run", "--check-bext", "a.wav" });
    ASSERT_TRUE (parsed.error.isEmpty()) << parsed.error;
    EXPECT_TRUE (parsed.options.writeBext && parsed.options.tagReplayGain && parsed.options.dryRun
                 && parsed.options.checkBext);

    for (const auto& [arguments, error] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             { { "--dry-run", "a.wav" }, "--dry-run goes with --write-bext or --tag, to show what they would write" },
             { { "--dry-run", "--check-bext", "a.wav" },
               "--dry-run goes with --write-bext or --tag, to show what they would write" },
             { { "--tag", "id3", "a.mp3" }, "--tag writes replaygain tags, not 'id3'" },
             { { "a.mp3", "--tag" }, "--tag needs the kind of tags to write: replaygain" },
             { { "--write-bext=yes", "a.wav" }, "unknown option '--write-bext=yes'" },
             { { "--write-bext", "--demo" }, "--write-bext, --check-bext and --tag work on files; the demo has none" },
             { { "--check-bext", "--demo" },
               "--write-bext, --check-bext and --tag work on files; the demo has none" } })
        EXPECT_EQ (parseCommandLine (arguments).error.toStdString(), error) << arguments.front();
}

} // namespace
} // namespace vorlund::analyzer
