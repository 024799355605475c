// How fast vorlund-meter analyses stereo files, as a multiple of real time,
// beside ffmpeg's ebur128 filter with true peak on the same files: one long
// file, a batch of shorter ones given to vorlund-meter at once and to ffmpeg
// one after another, as a shell loop runs it (and, for comparison, one ffmpeg
// per core), and the long programme compressed: as AAC, and as an MP4 with a
// picture and two AAC programmes, where both measure the second, a 7.1.4 WAV
// and a long FLAC. Everything
// runs as processes, as a user would run it, the contenders taking turns in
// each round; each is timed best of N rounds by wall clock and by the CPU
// time its processes used. Both must decode the compressed files to the same
// samples: vorlund-meter's figures for them and for ffmpeg's float WAV decode
// of them must be identical.
#include "CompressedProgrammes.h"
#include "ImmersiveProgramme.h"
#include "ProcessTiming.h"
#include "reading/DemoProgramme.h"
#include "running/WorkerCount.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

using namespace vorlund::bench;

// Part of the demo programme looped to the length asked for, as 24-bit stereo
// WAV, starting `offsetSeconds` into the loop.
bool writeProgramme (const juce::File& file, double minutes, double offsetSeconds)
{
    const double rate = vorlund::analyzer::demoSampleRate;
    const auto loop = vorlund::analyzer::makeDemoProgramme (rate);
    const auto total = static_cast<juce::int64> (minutes * 60.0 * rate);

    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    auto position = static_cast<int> (offsetSeconds * rate) % loop.getNumSamples();
    for (juce::int64 written = 0; written < total;)
    {
        const int frames = static_cast<int> (std::min<juce::int64> (loop.getNumSamples() - position, total - written));
        if (!writer->writeFromAudioSampleBuffer (loop, position, frames))
            return false;
        written += frames;
        position = 0;
    }
    return true;
}

juce::String lineStartingWith (const juce::String& text, const juce::String& start)
{
    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.trimStart().startsWith (start))
            return line.trim();
    return {};
}

Command meterCommand (const std::string& meter, const std::vector<std::string>& files)
{
    Command command{ meter, "--no-progress" };
    command.insert (command.end(), files.begin(), files.end());
    return command;
}

Command ffmpegCommand (const std::string& file)
{
    return { "ffmpeg", "-nostats", "-i", file, "-af", "ebur128=peak=true", "-f", "null", "-" };
}

void printReadings (const juce::String& ours, const juce::String& ffmpeg)
{
    std::printf ("  vorlund-meter: %s | %s | %s\n  ffmpeg:        %s | %s | %s\n",
                 lineStartingWith (ours, "Integrated").toRawUTF8(),
                 lineStartingWith (ours, "Loudness range").toRawUTF8(),
                 lineStartingWith (ours, "Max true peak").toRawUTF8(), lineStartingWith (ffmpeg, "I:").toRawUTF8(),
                 lineStartingWith (ffmpeg, "LRA:").toRawUTF8(), lineStartingWith (ffmpeg, "Peak:").toRawUTF8());
}

// The rounds of one compressed programme: both contenders' timings and
// reports, and whether they decode the same samples.
struct CompressedRun
{
    CompressedProgramme programme;
    Timing ours, ffmpeg, earlier;
    juce::String ourReport, ffmpegReport;
    bool sameSamples = false;
};

int usage()
{
    std::fprintf (stderr, "Usage: vorlund_analyzer_bench [--minutes N] [--batch-files N] [--batch-minutes N] "
                          "[--immersive-minutes N] [--flac-minutes N] [--runs N] [--meter PATH] "
                          "[--earlier-meter PATH] [--only pcm|compressed|immersive|flac]\n");
    return 2;
}

} // namespace

int main (int argc, char** argv)
{
    double minutes = 20.0;
    int batchFiles = 8;
    double batchMinutes = 2.5;
    double immersiveMinutes = 10.0;
    double flacMinutes = 120.0;
    int runs = 3;
    std::string meter = VORLUND_METER_BINARY;
    std::string earlier; // another build of vorlund-meter, timed in the same rounds
    std::string only;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return usage();
        if (option == "--minutes")
            minutes = std::atof (argv[++i]);
        else if (option == "--batch-files")
            batchFiles = std::atoi (argv[++i]);
        else if (option == "--batch-minutes")
            batchMinutes = std::atof (argv[++i]);
        else if (option == "--immersive-minutes")
            immersiveMinutes = std::atof (argv[++i]);
        else if (option == "--flac-minutes")
            flacMinutes = std::atof (argv[++i]);
        else if (option == "--runs")
            runs = std::atoi (argv[++i]);
        else if (option == "--meter")
            meter = argv[++i];
        else if (option == "--earlier-meter")
            earlier = argv[++i];
        else if (option == "--only")
            only = argv[++i];
        else
            return usage();
    }
    if (minutes <= 0.0 || batchFiles < 1 || batchMinutes <= 0.0 || immersiveMinutes < 0.0 || flacMinutes < 0.0
        || runs < 1
        || (!only.empty() && only != "pcm" && only != "compressed" && only != "immersive" && only != "flac"))
        return usage();
    const bool pcm = only.empty() || only == "pcm";
    const bool compressed = only.empty() || only == "compressed";
    const bool immersive = (only.empty() || only == "immersive") && immersiveMinutes > 0.0;
    const bool flac = (only.empty() || only == "flac") && flacMinutes > 0.0;

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("vorlund-analyzer-bench", "", false);
    folder.createDirectory();
    const auto outputPrefix = folder.getChildFile ("output-").getFullPathName().toStdString();

    std::printf (
        "Writing %.1f min%s of 48 kHz 24-bit stereo to %s\n", minutes,
        pcm ? (" and " + std::to_string (batchFiles) + " x " + juce::String (batchMinutes, 1).toStdString() + " min")
                  .c_str()
            : "",
        folder.getFullPathName().toRawUTF8());
    const auto single = folder.getChildFile ("programme.wav").getFullPathName().toStdString();
    bool written = writeProgramme (juce::File (single), minutes, 0.0);
    std::vector<std::string> batch;
    for (int i = 0; i < batchFiles && written && pcm; ++i)
    {
        batch.push_back (
            folder.getChildFile ("batch-" + juce::String (i + 1) + ".wav").getFullPathName().toStdString());
        written = writeProgramme (juce::File (batch.back()), batchMinutes, 7.0 * i);
    }
    std::vector<CompressedRun> compressedRuns;
    if (written && compressed)
    {
        std::printf ("Encoding it as AAC and as an MP4 with a picture and two AAC streams\n");
        for (auto& programme : makeCompressedProgrammes (folder, single, minutes * 60.0))
            compressedRuns.push_back ({ programme, {}, {}, {}, {}, {}, false });
        written = !compressedRuns.empty();
    }
    if (written && immersive)
    {
        std::printf ("Spreading it looped to %.0f min over 7.1.4 as a 12-channel WAV\n", immersiveMinutes);
        auto made = makeImmersiveWav (folder, single, minutes * 60.0, immersiveMinutes * 60.0);
        written = !made.file.empty();
        if (written)
            compressedRuns.push_back ({ made, {}, {}, {}, {}, {}, false });
    }
    if (written && flac)
    {
        std::printf ("Encoding it looped to %.0f min as FLAC\n", flacMinutes);
        const auto made = makeLongFlac (folder, single, minutes * 60.0, flacMinutes * 60.0);
        for (auto& programme : made)
            compressedRuns.push_back ({ programme, {}, {}, {}, {}, {}, false });
        written = !made.empty();
    }
    if (!written)
    {
        std::fprintf (stderr, "could not write the programmes to %s\n", folder.getFullPathName().toRawUTF8());
        folder.deleteRecursively();
        return 1;
    }

    std::vector<Command> ffmpegBatch;
    for (const auto& file : batch)
        ffmpegBatch.push_back (ffmpegCommand (file));
    // The cores this process may run on (as taskset sets them), which the
    // processes it starts inherit.
    const auto cores = static_cast<size_t> (vorlund::analyzer::usableCores());

    Timing ours, ffmpeg, oursBatch, ffmpegBatchInTurn, ffmpegBatchPerCore, earlierSingle;
    juce::String ourReport, ffmpegReport;
    const auto loadBefore = loadAverage();

    for (int round = 0; round < runs; ++round)
    {
        if (pcm)
        {
            timeRound ({ meterCommand (meter, std::vector<std::string>{ single }) }, 1, outputPrefix + "meter-", ours);
            ourReport = juce::File (outputPrefix + "meter-0.txt").loadFileAsString();
            timeRound ({ ffmpegCommand (single) }, 1, outputPrefix + "ffmpeg-", ffmpeg);
            ffmpegReport = juce::File (outputPrefix + "ffmpeg-0.txt").loadFileAsString();
            if (!earlier.empty())
                timeRound ({ meterCommand (earlier, std::vector<std::string>{ single }) }, 1, outputPrefix + "earlier-",
                           earlierSingle);
            timeRound ({ meterCommand (meter, batch) }, 1, outputPrefix + "meter-batch-", oursBatch);
            timeRound (ffmpegBatch, 1, outputPrefix + "ffmpeg-batch-", ffmpegBatchInTurn);
            timeRound (ffmpegBatch, cores, outputPrefix + "ffmpeg-batch-", ffmpegBatchPerCore);
        }
        for (auto& run : compressedRuns)
        {
            timeRound ({ meterCommand (meter, run.programme) }, 1, outputPrefix + "meter-", run.ours);
            run.ourReport = juce::File (outputPrefix + "meter-0.txt").loadFileAsString();
            timeRound ({ ffmpegCommand (run.programme) }, 1, outputPrefix + "ffmpeg-", run.ffmpeg);
            run.ffmpegReport = juce::File (outputPrefix + "ffmpeg-0.txt").loadFileAsString();
            if (!earlier.empty())
                timeRound ({ meterCommand (earlier, run.programme) }, 1, outputPrefix + "earlier-", run.earlier);
        }
    }
    const auto loadAfter = loadAverage();
    for (auto& run : compressedRuns)
        run.sameSamples = !run.programme.compareDecodes || decodesTheSameSamples (meter, run.programme, folder);
    folder.deleteRecursively();

    bool allRan = true;
    for (const auto* timing : { &ours, &ffmpeg, &oursBatch, &ffmpegBatchInTurn, &ffmpegBatchPerCore, &earlierSingle })
        allRan = allRan && timing->ok;
    for (const auto& run : compressedRuns)
        allRan = allRan && run.ours.ok && run.ffmpeg.ok && run.earlier.ok;
    if (!allRan)
    {
        std::fprintf (stderr, "%s or ffmpeg failed to run\n", meter.c_str());
        return 1;
    }

    const double seconds = minutes * 60.0;
    std::printf ("\nMedians of %d rounds on %zu cores, load average %s before and %s after:\n", runs, cores,
                 loadBefore.toRawUTF8(), loadAfter.toRawUTF8());
    if (pcm)
    {
        const double batchSeconds = batchFiles * batchMinutes * 60.0;
        std::printf ("One file of %.0f s:\n", seconds);
        printTiming ("vorlund-meter", ours, seconds);
        if (!earlier.empty())
            printTiming ("vorlund-meter, earlier build", earlierSingle, seconds);
        printTiming ("ffmpeg ebur128=peak=true", ffmpeg, seconds);
        std::printf ("A batch of %d files of %.0f s:\n", batchFiles, batchMinutes * 60.0);
        printTiming ("vorlund-meter (all files at once)", oursBatch, batchSeconds);
        printTiming ("ffmpeg, one file after another", ffmpegBatchInTurn, batchSeconds);
        printTiming ("ffmpeg, one process per core", ffmpegBatchPerCore, batchSeconds);
    }
    for (const auto& run : compressedRuns)
    {
        std::printf ("%s, %.0f s:\n", run.programme.title.c_str(), run.programme.seconds);
        printTiming ("vorlund-meter", run.ours, run.programme.seconds);
        if (!earlier.empty())
            printTiming ("vorlund-meter, earlier build", run.earlier, run.programme.seconds);
        printTiming ("ffmpeg ebur128=peak=true", run.ffmpeg, run.programme.seconds);
    }

    std::printf ("Speed of vorlund-meter / ffmpeg:\n");
    if (pcm)
    {
        printRatio ("one file", ours, ffmpeg);
        if (!earlier.empty())
            printRatio ("one file, earlier build", earlierSingle, ffmpeg);
        printRatio ("batch, ffmpeg one after another", oursBatch, ffmpegBatchInTurn);
        printRatio ("batch, ffmpeg one per core", oursBatch, ffmpegBatchPerCore);
    }
    for (const auto& run : compressedRuns)
    {
        printRatio (run.programme.title.c_str(), run.ours, run.ffmpeg);
        if (!earlier.empty())
            printRatio ((run.programme.title + ", earlier build").c_str(), run.earlier, run.ffmpeg);
    }

    bool sameSamples = true;
    if (pcm)
    {
        std::printf ("\nReadings of the long file, for comparison:\n");
        printReadings (ourReport, ffmpegReport);
    }
    for (const auto& run : compressedRuns)
    {
        std::printf ("\n%s: decoded samples %s\n", run.programme.title.c_str(),
                     !run.programme.compareDecodes
                         ? "not compared (lossless)"
                         : (run.sameSamples ? "identical (vorlund-meter's figures equal those of ffmpeg's float decode)"
                                            : "DIFFERENT from ffmpeg's float decode"));
        printReadings (run.ourReport, run.ffmpegReport);
        sameSamples = sameSamples && run.sameSamples;
    }
    return sameSamples ? 0 : 1;
}
