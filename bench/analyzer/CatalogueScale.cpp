// vorlund-meter on a catalogue of many short files, as a batch worker runs
// it (--files-from, --results, --quiet): files per second, hours of audio
// measured per hour, and the peak memory of the process, at 1,000 and at
// 10,000 files side by side. The peak must not grow with the number of files
// beyond their paths. The files are hard links to a few short programmes, so
// that the catalogue costs no disk.
//
//   build/bench/analyzer/vorlund_catalogue_bench [--files 10000] [--seconds 1]
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
struct Run
{
    int files = 0;
    double wallSeconds = 0.0;
    double peakMegabytes = 0.0;
    int exitCode = -1;
};

// A short stereo programme at a level of its own, within the default target's
// tolerance, as most of a catalogue that is checked would be.
juce::File writeProgramme (const juce::File& folder, int index, double seconds)
{
    constexpr double rate = 48000.0;
    const auto frames = static_cast<int> (seconds * rate);
    juce::AudioBuffer<float> audio (2, frames);
    const auto amplitude = static_cast<float> (std::pow (10.0, (-23.5 + 0.1 * index) / 20.0));
    for (int i = 0; i < frames; ++i)
    {
        const auto sample =
            amplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 997.0 * i / rate));
        audio.setSample (0, i, sample);
        audio.setSample (1, i, sample);
    }
    const auto file = folder.getChildFile ("programme-" + juce::String (index) + ".wav");
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, frames);
    return file;
}

// `count` paths, each a hard link to one of the programmes, and the list of them.
juce::File makeCatalogue (const juce::File& folder, const std::vector<juce::File>& programmes, int count)
{
    const auto shelf = folder.getChildFile ("catalogue-" + juce::String (count));
    shelf.createDirectory();
    juce::String list;
    for (int i = 0; i < count; ++i)
    {
        const auto path = shelf.getChildFile ("item-" + juce::String (i).paddedLeft ('0', 6) + ".wav");
        const auto& source = programmes[static_cast<size_t> (i) % programmes.size()];
        if (::link (source.getFullPathName().toRawUTF8(), path.getFullPathName().toRawUTF8()) != 0)
            std::perror ("link");
        list << path.getFullPathName() << "\n";
    }
    const auto listFile = folder.getChildFile ("list-" + juce::String (count) + ".txt");
    listFile.replaceWithText (list);
    return listFile;
}

// The meter run to its end, timed, with the peak resident memory of the child from wait4's rusage.
Run runMeter (const juce::File& list, const juce::File& results, int files)
{
    std::vector<std::string> arguments{ VORLUND_METER_BINARY,
                                        "--files-from",
                                        list.getFullPathName().toStdString(),
                                        "--results",
                                        results.getFullPathName().toStdString(),
                                        "--quiet" };
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    Run run;
    run.files = files;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
    {
        int status = 0;
        struct rusage usage
        {
        };
        while (::wait4 (pid, &status, 0, &usage) < 0 && errno == EINTR)
        {
        }
        run.wallSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        run.peakMegabytes = static_cast<double> (usage.ru_maxrss) / 1024.0; // Linux counts kilobytes
        run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }
    posix_spawn_file_actions_destroy (&actions);
    return run;
}

double argumentAfter (int argc, char** argv, const char* name, double fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string (argv[i]) == name)
            return std::atof (argv[i + 1]);
    return fallback;
}
} // namespace

int main (int argc, char** argv)
{
    const auto largest = static_cast<int> (argumentAfter (argc, argv, "--files", 10000));
    const auto seconds = argumentAfter (argc, argv, "--seconds", 1.0);
    const auto smallest = std::max (1, largest / 10);

    const auto folder = juce::File::createTempFile ("vorlund-catalogue-bench");
    folder.createDirectory();
    std::vector<juce::File> programmes;
    for (int i = 0; i < 10; ++i)
        programmes.push_back (writeProgramme (folder, i, seconds));

    std::printf ("vorlund-meter --files-from LIST --results FILE --quiet, %g s stereo WAV files\n", seconds);
    std::printf ("%10s %10s %12s %16s %12s\n", "files", "wall s", "files/s", "audio h per h", "peak MB");
    std::vector<Run> runs;
    for (const int count : { smallest, largest })
    {
        const auto list = makeCatalogue (folder, programmes, count);
        const auto run = runMeter (list, folder.getChildFile ("results-" + juce::String (count) + ".jsonl"), count);
        runs.push_back (run);
        std::printf ("%10d %10.2f %12.0f %16.0f %12.1f%s\n", run.files, run.wallSeconds, run.files / run.wallSeconds,
                     run.files * seconds / run.wallSeconds, run.peakMegabytes,
                     run.exitCode == 0 ? "" : "  (the run failed)");
    }
    const auto& small = runs.front();
    const auto& large = runs.back();
    std::printf ("peak memory at %d files / at %d files: %.2f (%.0f bytes more a file)\n", large.files, small.files,
                 large.peakMegabytes / small.peakMegabytes,
                 (large.peakMegabytes - small.peakMegabytes) * 1024.0 * 1024.0 / (large.files - small.files));
    std::printf ("files per second at %d files / at %d files: %.2f\n", large.files, small.files,
                 (large.files / large.wallSeconds) / (small.files / small.wallSeconds));

    folder.deleteRecursively();
    return small.exitCode == 0 && large.exitCode == 0 ? 0 : 1;
}
