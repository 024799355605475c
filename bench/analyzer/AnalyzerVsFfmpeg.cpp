// How fast vorlund-meter analyses a long stereo file, as a multiple of real
// time, beside ffmpeg's ebur128 filter with true peak on the same file. Both
// run as processes, as a user would run them; each is timed best of N runs by
// wall clock and by the CPU time the process used.
#include <DemoProgramme.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{

struct Timing
{
    double wallSeconds = 1.0e30;
    double cpuSeconds = 1.0e30;
    bool ok = true;
};

double seconds (const timeval& t) { return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_usec) * 1.0e-6; }

// Runs the command with standard output and error into the given file; true
// when it ran and exited with one of the accepted codes.
bool run (const std::vector<std::string>& command, const std::string& outputFile, Timing& timing)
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

    const auto start = juce::Time::getMillisecondCounterHiRes();
    pid_t pid = 0;
    const bool spawned = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy (&actions);
    if (!spawned)
        return false;

    int status = 0;
    rusage usage{};
    wait4 (pid, &status, 0, &usage);
    const double wall = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    // vorlund-meter exits 0 when every file was analysed.
    if (!WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return false;

    timing.wallSeconds = std::min (timing.wallSeconds, wall);
    timing.cpuSeconds = std::min (timing.cpuSeconds, seconds (usage.ru_utime) + seconds (usage.ru_stime));
    return true;
}

Timing timeRuns (const std::vector<std::string>& command, const std::string& outputFile, int runs)
{
    Timing timing;
    for (int i = 0; i < runs && timing.ok; ++i)
        timing.ok = run (command, outputFile, timing);
    return timing;
}

// The demo programme looped to the length asked for, as 24-bit stereo WAV.
bool writeProgramme (const juce::File& file, double minutes)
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
    for (juce::int64 written = 0; written < total;)
    {
        const int frames = static_cast<int> (std::min<juce::int64> (loop.getNumSamples(), total - written));
        if (!writer->writeFromAudioSampleBuffer (loop, 0, frames))
            return false;
        written += frames;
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

int usage()
{
    std::fprintf (stderr, "Usage: vorlund_analyzer_bench [--minutes N] [--runs N] [--meter PATH]\n");
    return 2;
}

} // namespace

int main (int argc, char** argv)
{
    double minutes = 10.0;
    int runs = 3;
    std::string meter = VORLUND_METER_BINARY;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return usage();
        if (option == "--minutes")
            minutes = std::atof (argv[++i]);
        else if (option == "--runs")
            runs = std::atoi (argv[++i]);
        else if (option == "--meter")
            meter = argv[++i];
        else
            return usage();
    }
    if (minutes <= 0.0 || runs < 1)
        return usage();

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("vorlund-analyzer-bench", "", false);
    folder.createDirectory();
    const auto file = folder.getChildFile ("programme.wav");
    const auto output = folder.getChildFile ("output.txt").getFullPathName().toStdString();
    const auto path = file.getFullPathName().toStdString();

    std::printf ("Writing %.1f min of 48 kHz 24-bit stereo to %s\n", minutes, path.c_str());
    if (!writeProgramme (file, minutes))
    {
        std::fprintf (stderr, "could not write %s\n", path.c_str());
        folder.deleteRecursively();
        return 1;
    }
    const double audioSeconds = minutes * 60.0;

    const auto ours = timeRuns ({ meter, "--no-progress", path }, output, runs);
    const auto ourReport = juce::File (output).loadFileAsString();
    const auto ffmpeg =
        timeRuns ({ "ffmpeg", "-nostats", "-i", path, "-af", "ebur128=peak=true", "-f", "null", "-" }, output, runs);
    const auto ffmpegReport = juce::File (output).loadFileAsString();
    folder.deleteRecursively();

    if (!ours.ok || !ffmpeg.ok)
    {
        std::fprintf (stderr, "%s failed to run\n", ours.ok ? "ffmpeg" : meter.c_str());
        return 1;
    }

    std::printf ("\nBest of %d runs on %.0f s of audio:\n", runs, audioSeconds);
    std::printf ("  %-28s %8.2f s wall %7.0fx real time   %8.2f s CPU %7.0fx real time\n", "vorlund-meter",
                 ours.wallSeconds, audioSeconds / ours.wallSeconds, ours.cpuSeconds, audioSeconds / ours.cpuSeconds);
    std::printf ("  %-28s %8.2f s wall %7.0fx real time   %8.2f s CPU %7.0fx real time\n", "ffmpeg ebur128=peak=true",
                 ffmpeg.wallSeconds, audioSeconds / ffmpeg.wallSeconds, ffmpeg.cpuSeconds,
                 audioSeconds / ffmpeg.cpuSeconds);
    std::printf ("  speed ratio vorlund-meter / ffmpeg: %.2f (wall), %.2f (CPU)\n",
                 ffmpeg.wallSeconds / ours.wallSeconds, ffmpeg.cpuSeconds / ours.cpuSeconds);

    std::printf ("\nReadings, for comparison:\n  vorlund-meter: %s | %s | %s\n  ffmpeg:        %s | %s | %s\n",
                 lineStartingWith (ourReport, "Integrated").toRawUTF8(),
                 lineStartingWith (ourReport, "Loudness range").toRawUTF8(),
                 lineStartingWith (ourReport, "Max true peak").toRawUTF8(),
                 lineStartingWith (ffmpegReport, "I:").toRawUTF8(), lineStartingWith (ffmpegReport, "LRA:").toRawUTF8(),
                 lineStartingWith (ffmpegReport, "Peak:").toRawUTF8());
    return 0;
}
