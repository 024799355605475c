// How fast vorlund-meter analyses stereo files, as a multiple of real time,
// beside ffmpeg's ebur128 filter with true peak on the same files: one long
// file, and a batch of shorter ones given to vorlund-meter at once and to
// ffmpeg one after another, as a shell loop runs it (and, for comparison, one
// ffmpeg per core). Everything runs as processes, as a user would run it, the
// contenders taking turns in each round; each is timed best of N rounds by
// wall clock and by the CPU time its processes used.
#include "reading/DemoProgramme.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace
{

using Command = std::vector<std::string>;

struct Timing
{
    double wallSeconds = 1.0e30;
    double cpuSeconds = 1.0e30;
    bool ok = true;
};

double seconds (const timeval& t) { return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_usec) * 1.0e-6; }

double now() { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }

// Starts the command with standard output and error into the given file; 0
// when it could not be started.
pid_t start (const Command& command, const std::string& outputFile)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

    std::vector<char*> argv;
    for (const auto& argument : command)
        argv.push_back (const_cast<char*> (argument.c_str()));
    argv.push_back (nullptr);

    pid_t pid = 0;
    const bool spawned = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy (&actions);
    return spawned ? pid : 0;
}

// Waits for any of the processes started to end; its CPU time, or a negative
// number when it did not exit with 0 (vorlund-meter: every file analysed).
double finishAny (std::vector<pid_t>& running)
{
    int status = 0;
    rusage usage{};
    const auto pid = wait4 (-1, &status, 0, &usage);
    std::erase (running, pid);
    if (pid <= 0 || !WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return -1.0;
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

// Runs the commands, at most `atOnce` of them at a time, and keeps the round
// in the timing if it is the fastest so far.
void timeRound (const std::vector<Command>& commands, size_t atOnce, const std::string& outputPrefix, Timing& timing)
{
    const double begin = now();
    double cpu = 0.0;
    std::vector<pid_t> running;

    for (size_t next = 0; next < commands.size() || !running.empty();)
    {
        if (next < commands.size() && running.size() < atOnce)
        {
            const auto pid = start (commands[next], outputPrefix + std::to_string (next) + ".txt");
            ++next;
            timing.ok = timing.ok && pid != 0;
            if (pid != 0)
                running.push_back (pid);
            continue;
        }

        const auto used = finishAny (running);
        timing.ok = timing.ok && used >= 0.0;
        cpu += used;
    }

    timing.wallSeconds = std::min (timing.wallSeconds, now() - begin);
    timing.cpuSeconds = std::min (timing.cpuSeconds, cpu);
}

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

juce::String loadAverage()
{
    return juce::File ("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf (" ", false, false) + " (1 min)";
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

void printTiming (const char* name, const Timing& timing, double audioSeconds)
{
    std::printf ("  %-34s %8.2f s wall %6.0fx real time %8.2f s CPU %6.0fx real time\n", name, timing.wallSeconds,
                 audioSeconds / timing.wallSeconds, timing.cpuSeconds, audioSeconds / timing.cpuSeconds);
}

void printRatio (const char* name, const Timing& ours, const Timing& theirs)
{
    std::printf ("  %-34s %8.2fx wall %21.2fx CPU\n", name, theirs.wallSeconds / ours.wallSeconds,
                 theirs.cpuSeconds / ours.cpuSeconds);
}

int usage()
{
    std::fprintf (stderr, "Usage: vorlund_analyzer_bench [--minutes N] [--batch-files N] [--batch-minutes N] "
                          "[--runs N] [--meter PATH]\n");
    return 2;
}

} // namespace

int main (int argc, char** argv)
{
    double minutes = 20.0;
    int batchFiles = 8;
    double batchMinutes = 2.5;
    int runs = 3;
    std::string meter = VORLUND_METER_BINARY;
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
        else if (option == "--runs")
            runs = std::atoi (argv[++i]);
        else if (option == "--meter")
            meter = argv[++i];
        else
            return usage();
    }
    if (minutes <= 0.0 || batchFiles < 1 || batchMinutes <= 0.0 || runs < 1)
        return usage();

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("vorlund-analyzer-bench", "", false);
    folder.createDirectory();
    const auto outputPrefix = folder.getChildFile ("output-").getFullPathName().toStdString();

    std::printf ("Writing %.1f min and %d x %.1f min of 48 kHz 24-bit stereo to %s\n", minutes, batchFiles,
                 batchMinutes, folder.getFullPathName().toRawUTF8());
    const auto single = folder.getChildFile ("programme.wav").getFullPathName().toStdString();
    bool written = writeProgramme (juce::File (single), minutes, 0.0);
    std::vector<std::string> batch;
    for (int i = 0; i < batchFiles && written; ++i)
    {
        batch.push_back (
            folder.getChildFile ("batch-" + juce::String (i + 1) + ".wav").getFullPathName().toStdString());
        written = writeProgramme (juce::File (batch.back()), batchMinutes, 7.0 * i);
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
    const auto cores = static_cast<size_t> (std::max (1u, std::thread::hardware_concurrency()));

    Timing ours, ffmpeg, oursBatch, ffmpegBatchInTurn, ffmpegBatchPerCore;
    juce::String ourReport, ffmpegReport;
    const auto loadBefore = loadAverage();

    for (int round = 0; round < runs; ++round)
    {
        timeRound ({ meterCommand (meter, { single }) }, 1, outputPrefix + "meter-", ours);
        ourReport = juce::File (outputPrefix + "meter-0.txt").loadFileAsString();
        timeRound ({ ffmpegCommand (single) }, 1, outputPrefix + "ffmpeg-", ffmpeg);
        ffmpegReport = juce::File (outputPrefix + "ffmpeg-0.txt").loadFileAsString();
        timeRound ({ meterCommand (meter, batch) }, 1, outputPrefix + "meter-batch-", oursBatch);
        timeRound (ffmpegBatch, 1, outputPrefix + "ffmpeg-batch-", ffmpegBatchInTurn);
        timeRound (ffmpegBatch, cores, outputPrefix + "ffmpeg-batch-", ffmpegBatchPerCore);
    }
    folder.deleteRecursively();

    for (const auto* timing : { &ours, &ffmpeg, &oursBatch, &ffmpegBatchInTurn, &ffmpegBatchPerCore })
    {
        if (!timing->ok)
        {
            std::fprintf (stderr, "%s or ffmpeg failed to run\n", meter.c_str());
            return 1;
        }
    }

    const double batchSeconds = batchFiles * batchMinutes * 60.0;
    std::printf ("\nBest of %d rounds on %zu cores, load average %s before and %s after:\n", runs, cores,
                 loadBefore.toRawUTF8(), loadAverage().toRawUTF8());
    std::printf ("One file of %.0f s:\n", minutes * 60.0);
    printTiming ("vorlund-meter", ours, minutes * 60.0);
    printTiming ("ffmpeg ebur128=peak=true", ffmpeg, minutes * 60.0);
    std::printf ("A batch of %d files of %.0f s:\n", batchFiles, batchMinutes * 60.0);
    printTiming ("vorlund-meter (all files at once)", oursBatch, batchSeconds);
    printTiming ("ffmpeg, one file after another", ffmpegBatchInTurn, batchSeconds);
    printTiming ("ffmpeg, one process per core", ffmpegBatchPerCore, batchSeconds);

    std::printf ("Speed of vorlund-meter / ffmpeg:\n");
    printRatio ("one file", ours, ffmpeg);
    printRatio ("batch, ffmpeg one after another", oursBatch, ffmpegBatchInTurn);
    printRatio ("batch, ffmpeg one per core", oursBatch, ffmpegBatchPerCore);

    std::printf ("\nReadings of the long file, for comparison:\n  vorlund-meter: %s | %s | %s\n"
                 "  ffmpeg:        %s | %s | %s\n",
                 lineStartingWith (ourReport, "Integrated").toRawUTF8(),
                 lineStartingWith (ourReport, "Loudness range").toRawUTF8(),
                 lineStartingWith (ourReport, "Max true peak").toRawUTF8(),
                 lineStartingWith (ffmpegReport, "I:").toRawUTF8(), lineStartingWith (ffmpegReport, "LRA:").toRawUTF8(),
                 lineStartingWith (ffmpegReport, "Peak:").toRawUTF8());
    return 0;
}
