// The loudness graphs of the built vorlund-meter, read back: PNG through
// cairo, pixel by pixel; SVG and PDF by their headers and size.
#include "MeterBinary.h"
#include "TestSignals.h"
#include "measuring/FileAnalysis.h"
#include "measuring/ProgrammeAnalyser.h"
#include "reporting/LoudnessPlot.h"

#include <cairo.h>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>

namespace vorlund::analyzer
{
namespace
{
using namespace vorlund::test;
using ::testing::HasSubstr;

struct Rgb
{
    int r, g, b;
};

// The colours the graph draws its curves in.
constexpr Rgb shortTermBlue{ 23, 89, 173 };
constexpr Rgb momentaryBlue{ 140, 189, 235 };
constexpr Rgb integratedOrange{ 217, 107, 5 };
constexpr Rgb targetGreen{ 41, 148, 66 };
constexpr Rgb overRed{ 214, 26, 31 };

struct Png
{
    bool read = false;
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels; // 0xRRGGBB, row by row

    Rgb at (int x, int y) const
    {
        const auto p = pixels[static_cast<size_t> (y * width + x)];
        return { static_cast<int> ((p >> 16) & 0xff), static_cast<int> ((p >> 8) & 0xff), static_cast<int> (p & 0xff) };
    }

    // The rows of the pixels that match inside the plot (not the legend
    // above it), top to bottom, one entry per pixel, optionally only in a
    // range of columns.
    template <typename Match>
    std::vector<int> rowsWhere (Match matches, int fromColumn = 0, int toColumn = -1) const
    {
        std::vector<int> rows;
        for (int y = plotTop; y < std::min (height, plotBottom); ++y)
            for (int x = fromColumn; x < (toColumn < 0 ? width : toColumn); ++x)
                if (matches (at (x, y)))
                    rows.push_back (y);
        return rows;
    }

    std::vector<int> rowsOf (Rgb colour) const
    {
        return rowsWhere (
            [colour] (Rgb c) {
                return std::abs (c.r - colour.r) <= 6 && std::abs (c.g - colour.g) <= 6
                       && std::abs (c.b - colour.b) <= 6;
            });
    }

    // Either loudness curve, momentary or short-term, whichever lies on top.
    std::vector<int> rowsOfBlueCurves (int fromColumn = 0, int toColumn = -1) const
    {
        return rowsWhere ([] (Rgb c) { return c.b - c.r > 60; }, fromColumn, toColumn);
    }

    // The plot's rows, from below the legend to the over strip under the time axis.
    static constexpr int plotTop = 84;
    static constexpr int plotBottom = 584;

    std::size_t distinctColours() const { return std::set<std::uint32_t> (pixels.begin(), pixels.end()).size(); }
};

Png readPng (const juce::File& file)
{
    Png png;
    auto* surface = cairo_image_surface_create_from_png (file.getFullPathName().toRawUTF8());
    if (cairo_surface_status (surface) == CAIRO_STATUS_SUCCESS)
    {
        png.read = true;
        png.width = cairo_image_surface_get_width (surface);
        png.height = cairo_image_surface_get_height (surface);
        const auto stride = cairo_image_surface_get_stride (surface);
        const auto* data = cairo_image_surface_get_data (surface);
        for (int y = 0; y < png.height; ++y)
        {
            const auto* row = reinterpret_cast<const std::uint32_t*> (data + y * stride);
            for (int x = 0; x < png.width; ++x)
                png.pixels.push_back (row[x] & 0xffffffu);
        }
    }
    cairo_surface_destroy (surface);
    return png;
}

int medianOf (std::vector<int> rows)
{
    if (rows.empty())
        return -1;
    std::nth_element (rows.begin(), rows.begin() + static_cast<long> (rows.size() / 2), rows.end());
    return rows[rows.size() / 2];
}

class LoudnessPlot : public ::testing::Test
{
protected:
    std::string write (const juce::String& name, const juce::AudioBuffer<float>& audio,
                       FileFormat format = FileFormat::wav)
    {
        return writeAudioFile (folder.path(), name, audio, testRate, format).getFullPathName().toStdString();
    }

    // 12 s of a -23 dBFS stereo sine: -23 LUFS throughout, far from any over.
    std::string steadyFile()
    {
        return write ("steady", ProgrammeBuilder (testRate, 2).sine (12.0, -23.0, 997.0).build());
    }

    // Quiet, then a loud passage whose peaks go over -1 dBTP.
    std::string loudFile()
    {
        return write ("loud", ProgrammeBuilder (testRate, 2)
                                  .noise (6.0, -30.0, 4)
                                  .sine (4.0, -0.2, 7000.0)
                                  .noise (4.0, -18.0, 5)
                                  .build());
    }

    std::string pathIn (const char* name) const
    {
        return folder.path().getChildFile (name).getFullPathName().toStdString();
    }

    TemporaryFolder folder;
};

TEST_F (LoudnessPlot, PngIsDrawnWithEveryCurveAndTheOvers)
{
    const auto loud = pathIn ("loud.png"), steady = pathIn ("steady.png");
    ASSERT_EQ (runMeterBinary ({ "--plot", loud, loudFile() }).exitCode, 0);
    // Off the target, which the curves would otherwise cover.
    ASSERT_EQ (runMeterBinary ({ "--target=-16", "--plot=" + steady, steadyFile() }).exitCode, 0);

    for (const auto& [path, hasOvers] : { std::pair{ loud, true }, std::pair{ steady, false } })
    {
        SCOPED_TRACE (path);
        const auto png = readPng (juce::File (path));
        ASSERT_TRUE (png.read);
        EXPECT_EQ (png.width, 1200);
        EXPECT_EQ (png.height, 720);
        EXPECT_GT (png.distinctColours(), 50u); // lettering, grid and curves, not a blank page

        // Opaque paper: the corners are light whatever the viewer's background.
        EXPECT_GT (png.at (0, 0).r, 200);
        EXPECT_GT (png.at (png.width - 1, png.height - 1).g, 200);

        EXPECT_GT (png.rowsOf (targetGreen).size(), 100u);
        EXPECT_GT (png.rowsOf (integratedOrange).size(), 500u);
        if (hasOvers) // where the readings differ, each curve shows on its own
        {
            EXPECT_GT (png.rowsOf (shortTermBlue).size(), 500u);
            EXPECT_GT (png.rowsOf (momentaryBlue).size(), 200u);
        }
        EXPECT_EQ (png.rowsOf (overRed).empty(), !hasOvers);
    }
}

// The curves sit at their loudness: a programme at -30 LUFS, then at -15,
// draws its settled short-term line below and above a -23 LUFS target line,
// 7 and 8 LU from it.
TEST_F (LoudnessPlot, CurvesSitAtTheirLoudness)
{
    const auto file =
        write ("steps", ProgrammeBuilder (testRate, 2).sine (6.0, -30.0, 997.0).sine (6.0, -15.0, 997.0).build());
    const auto path = pathIn ("steps.png");
    ASSERT_EQ (runMeterBinary ({ "--plot", path, file }).exitCode, 0);
    const auto png = readPng (juce::File (path));
    ASSERT_TRUE (png.read);

    // The plot spans 78 to 1172 pixels for the 12 s; short-term has settled
    // from 4.5 to 5.5 s and from 10.5 to 11.5 s.
    const auto column = [] (double seconds) { return static_cast<int> (78.0 + 1094.0 * seconds / 12.0); };
    const auto quiet = medianOf (png.rowsOfBlueCurves (column (4.5), column (5.5)));
    const auto loud = medianOf (png.rowsOfBlueCurves (column (10.5), column (11.5)));
    const auto target = medianOf (png.rowsOf (targetGreen));

    ASSERT_GT (quiet, target);
    ASSERT_GT (target, loud);
    EXPECT_NEAR (static_cast<double> (quiet - target) / (target - loud), 7.0 / 8.0, 0.1);
}

TEST_F (LoudnessPlot, SvgAndPdfByExtension)
{
    const auto file = loudFile();
    const struct
    {
        const char* name;
        std::string magic;
    } cases[] = { { "graph.svg", "<?xml" }, { "graph.SVG", "<?xml" }, { "graph.pdf", "%PDF-" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto path = pathIn (c.name);
        const auto outcome = runMeterBinary ({ "--plot", path, file });
        ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
        const auto contents = juce::File (path).loadFileAsString();
        EXPECT_TRUE (contents.startsWith (c.magic));
        EXPECT_GT (juce::File (path).getSize(), 10000);
    }
    EXPECT_THAT (juce::File (pathIn ("graph.svg")).loadFileAsString().toStdString(), HasSubstr ("<svg"));
}

// A folder gets one PNG per file, named after it, and the same name twice
// stays apart; 5.1 files are drawn too.
TEST_F (LoudnessPlot, FolderGetsOneGraphPerFile)
{
    const auto sine = ProgrammeBuilder (testRate, 2).sine (4.0, -20.0, 997.0).build();
    const auto mixWav = write ("mix", sine);
    const auto mixFlac = write ("mix", sine, FileFormat::flac);
    const auto surround =
        write ("surround", ProgrammeBuilder (testRate, 6).noise (4.0, -25.0, 3).build(), FileFormat::flac);
    const auto graphs = pathIn ("graphs") + "/";

    const auto outcome = runMeterBinary ({ "--plot", graphs, mixWav, mixFlac, surround, "--demo" });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;

    for (const auto* name : { "mix.png", "mix-2.png", "surround.png", "demo.png" })
    {
        SCOPED_TRACE (name);
        const auto png = readPng (folder.path().getChildFile ("graphs").getChildFile (name));
        ASSERT_TRUE (png.read);
        EXPECT_GT (png.rowsOfBlueCurves().size(), 500u);
    }
}

TEST_F (LoudnessPlot, UsageErrors)
{
    const auto file = steadyFile();
    const struct
    {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        { { "--plot", pathIn ("graph.txt"), file }, "--plot must name a .png, .svg or .pdf file or a folder, not '" },
        { { "--plot", pathIn ("one.png"), file, file },
          "--plot names one file, but several programmes are given; name a folder instead" },
        { { file, "--plot" }, "--plot needs a .png, .svg or .pdf file or a folder" },
    };
    for (const auto& c : cases)
    {
        const auto outcome = runMeterBinary (c.arguments);
        EXPECT_EQ (outcome.exitCode, 2);
        EXPECT_THAT (outcome.err, HasSubstr (c.message));
    }
}

// Where the graphs cannot go is said at once, before anything is measured,
// and no folder is made but the one a path ending in '/' names, inside one
// that exists.
TEST_F (LoudnessPlot, APlaceThatCannotTakeTheGraphFailsAtOnce)
{
    const auto file = steadyFile();
    juce::File (pathIn ("taken")).replaceWithText ("a file, not a folder");
    juce::File (pathIn ("kept.png")).replaceWithText ("a graph made read-only");
    ASSERT_EQ (::chmod (pathIn ("kept.png").c_str(), 0444), 0);
    const auto in = [this] (const char* name) { return folder.path().getChildFile (name).getFullPathName(); };
    const struct
    {
        std::string plot;
        juce::String reason;
    } cases[] = {
        { pathIn ("missing/dir/graph.png"), "its folder " + in ("missing/dir") + " does not exist" },
        { pathIn ("missing/graphs") + "/", "its folder " + in ("missing") + " does not exist" },
        { pathIn ("graphs"), "no folder " + in ("graphs") + " (end it in / to have it made)" },
        { pathIn ("taken") + "/graph.png", in ("taken") + " is not a folder" },
        { pathIn ("taken") + "/", in ("taken") + " is not a folder" },
        { pathIn ("kept.png"), "it has no write permission (mode 0444)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.plot);
        const auto outcome = runMeterBinary ({ "--plot", c.plot, file });
        EXPECT_EQ (outcome.exitCode, 2);
        EXPECT_EQ (outcome.err, "vorlund-meter: --plot: cannot write " + c.plot + ": " + c.reason.toStdString() + "\n");
        EXPECT_EQ (outcome.out, ""); // nothing measured
    }
    EXPECT_FALSE (juce::File (pathIn ("missing")).exists());
    EXPECT_FALSE (juce::File (pathIn ("graphs")).exists());
    EXPECT_EQ (juce::File (pathIn ("kept.png")).loadFileAsString(), "a graph made read-only");

    // One level, inside a folder that exists, is made.
    const auto made = runMeterBinary ({ "--plot", pathIn ("graphs") + "/", file });
    EXPECT_EQ (made.exitCode, 0) << made.err;
    EXPECT_TRUE (readPng (juce::File (pathIn ("graphs/steady.png"))).read);
}

// A graph that cannot be written says why, as the system gave it, and
// leaves nothing under its name or beside it; the report still comes.
TEST_F (LoudnessPlot, AGraphThatCannotBeWrittenSaysWhyAndLeavesNothing)
{
    const auto file = steadyFile();
    const auto full = pathIn ("full.png");
    ASSERT_TRUE (juce::File ("/dev/full").createSymbolicLink (juce::File (full), true));
    const auto limited = pathIn ("limited.svg");
    const struct
    {
        std::string plot;
        ProcessOutcome outcome;
        std::string reason;
    } cases[] = {
        { full, runMeterBinary ({ "--plot", full, file }), "No space left on device" },
        // A file-size limit stops the graph part way, as a full disk would.
        { limited,
          runProcess ("/bin/sh", { "-c", "trap '' XFSZ; ulimit -f 4; exec \"$0\" --plot \"$1\" \"$2\"",
                                   VORLUND_METER_BINARY, limited, file }),
          "File too large" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.plot);
        EXPECT_EQ (c.outcome.exitCode, 2);
        EXPECT_EQ (c.outcome.err, "vorlund-meter: " + c.plot + ": cannot be written: " + c.reason + "\n");
        EXPECT_THAT (c.outcome.out, HasSubstr ("Integrated"));
    }
    EXPECT_FALSE (juce::File (limited).exists());
    // Nothing beside them: the programme, the link, no hidden temporary.
    EXPECT_EQ (
        folder.path().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
        2);
    EXPECT_EQ (folder.path().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
}

// A passage below the graph's floor runs off at the time axis, never into
// the over strip under it or the time labels.
TEST_F (LoudnessPlot, CurvesStayInsideThePlot)
{
    const auto file = write ("dip", ProgrammeBuilder (testRate, 2)
                                        .sine (6.0, -3.0, 997.0)
                                        .sine (6.0, -70.0, 997.0)
                                        .sine (6.0, -3.0, 997.0)
                                        .build());
    const auto path = pathIn ("dip.png");
    ASSERT_EQ (runMeterBinary ({ "--plot", path, file }).exitCode, 0);
    const auto png = readPng (juce::File (path));
    ASSERT_TRUE (png.read);

    // The curves reach the axis (the plot's bottom row, 569) where they fall
    // and rise; nothing blue below it.
    constexpr int axisRow = 569;
    const auto isBlue = [] (Rgb c) { return c.b - c.r > 60; };
    int onAxis = 0, below = 0;
    for (int x = 0; x < png.width; ++x)
    {
        for (int y = axisRow - 4; y < axisRow; ++y)
            onAxis += isBlue (png.at (x, y)) ? 1 : 0;
        for (int y = axisRow + 2; y < png.height; ++y)
            below += isBlue (png.at (x, y)) ? 1 : 0;
    }
    EXPECT_GT (onAxis, 0);
    EXPECT_EQ (below, 0);
}

// The running integrated curve follows the whole programme, past the hour
// the live meter keeps: an hour of quiet and then a loud ending pull it up to
// the final figure, on which it ends.
TEST (LoudnessPlotSeries, IntegratedCurveFollowsPastTheHour)
{
    constexpr double lowRate = 8000.0; // keeps 66 minutes quick
    ProgrammeAnalyser analyser (lowRate, 1, 512, true);
    const auto minuteAt = [] (double dbfs) { return ProgrammeBuilder (lowRate, 1).sine (60.0, dbfs, 500.0).build(); };
    const auto quiet = minuteAt (-40.0), loud = minuteAt (-10.0);
    for (int minute = 0; minute < 66; ++minute)
    {
        const auto& part = minute < 60 ? quiet : loud;
        analyser.process (part.getArrayOfReadPointers(), part.getNumSamples());
    }
    const auto result = analyser.finish();
    ASSERT_LT (result.engineIntegratedLufs, -35.0); // the live meter's first hour
    ASSERT_GT (result.integratedLufs, -15.0);
    EXPECT_NEAR (result.series.back().integratedLufs, result.integratedLufs, 1.0e-9);

    TemporaryFolder folder;
    const auto graph = folder.path().getChildFile ("film.png");
    ASSERT_EQ (writeLoudnessPlot (graph, { "film.wav", "WAV" }, result, {}), "");
    const auto png = readPng (graph);
    ASSERT_TRUE (png.read);

    // The final figure's dotted line is the highest orange early on, above
    // the quiet hour's curve; after the loud ending begins, the curve lies on
    // it (the label above it is lettered in orange too), nowhere below.
    const auto column = [] (double seconds) { return static_cast<int> (78.0 + 1094.0 * seconds / 3960.0); };
    const auto isOrange = [] (Rgb c)
    {
        return std::abs (c.r - integratedOrange.r) <= 6 && std::abs (c.g - integratedOrange.g) <= 6
               && std::abs (c.b - integratedOrange.b) <= 6;
    };
    const auto early = png.rowsWhere (isOrange, column (600.0), column (1200.0));
    ASSERT_FALSE (early.empty());
    const auto finalRow = *std::min_element (early.begin(), early.end());
    const auto late = png.rowsWhere (isOrange, column (3700.0), column (3950.0));
    ASSERT_FALSE (late.empty());
    EXPECT_LE (*std::max_element (late.begin(), late.end()), finalRow + 4);
}

// The series a graph is drawn from is what the meter showed: one point per
// 100 ms block, ending with the engine's readings.
TEST (LoudnessPlotSeries, OnePointPerBlockEndingWithTheEnginesReadings)
{
    const auto programme =
        ProgrammeBuilder (testRate, 2).noise (3.0, -30.0, 8).sine (2.0, -0.5, 9000.0).noise (2.05, -20.0, 9).build();
    const auto result = analyseBuffer (programme, testRate, 512, true);
    ASSERT_EQ (result.series.size(), 70u); // 7.05 s: 70 complete blocks

    double maxMomentary = -1000.0, maxShortTerm = -1000.0, maxTruePeak = -1000.0;
    for (size_t i = 0; i < result.series.size(); ++i)
    {
        const auto& p = result.series[i];
        EXPECT_NEAR (p.seconds, 0.1 * static_cast<double> (i + 1), 1.0e-9);
        if (i >= 3)
            maxMomentary = std::max (maxMomentary, p.momentaryLufs);
        if (i >= 29)
            maxShortTerm = std::max (maxShortTerm, p.shortTermLufs);
        maxTruePeak = std::max (maxTruePeak, p.truePeakDbtp);
    }
    // The engine's reading in float, the series' over every gating block in double.
    EXPECT_NEAR (result.series.back().integratedLufs, result.engineIntegratedLufs, 1.0e-5);
    EXPECT_NEAR (result.series.back().integratedLufs, result.integratedLufs, 1.0e-9);
    EXPECT_DOUBLE_EQ (maxMomentary, result.maxMomentaryOnBlocksLufs);
    EXPECT_DOUBLE_EQ (maxShortTerm, result.maxShortTermOnBlocksLufs);
    EXPECT_NEAR (maxTruePeak, result.maxTruePeakDbtp, 0.01);
    EXPECT_GT (result.series[40].truePeakDbtp, -1.0);  // inside the loud sine
    EXPECT_LT (result.series[10].truePeakDbtp, -10.0); // the quiet noise

    EXPECT_TRUE (analyseBuffer (programme, testRate, 512).series.empty()); // kept only when asked for
}

} // namespace
} // namespace vorlund::analyzer
