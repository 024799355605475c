#include "running/OrderedAnalysis.h"

#include "reporting/ProgressBar.h"
#include "running/OrderedStream.h"
#include "running/ProgrammeAnalysis.h"
#include "running/WorkerCount.h"

#include <chrono>
#include <climits>
#include <deque>
#include <optional>

namespace vorlund::analyzer
{

namespace
{
using AnalysisStream = OrderedStream<AnalysedFile, FileProgress, juce::String>;

// How often the bars are brought up to date while a report is awaited.
constexpr std::chrono::milliseconds progressInterval{ 100 };

// Files queued, running or done but not yet reported, for each worker.
constexpr int filesHeldPerWorker = 4;

// The bars of the files not reported yet, those still being analysed and
// those done but waiting for an earlier one.
std::vector<ProgressBar::Line> barsOf (const AnalysisStream& analyses)
{
    std::vector<ProgressBar::Line> lines;
    analyses.forEachWaiting (
        [&lines] (const juce::String& label, const FileProgress& progress)
        {
            if (!progress.shown.load())
                return;
            const auto fraction = progress.fraction.load();
            lines.push_back (
                { label, fraction >= 0.0 ? std::optional (fraction) : std::nullopt, progress.seconds.load() });
        });
    return lines;
}

// The first files of the run, up to a window's worth, and whether that was all of them.
struct FirstFiles
{
    std::deque<ListedFile> files;
    bool thatWasAll = false;
};

FirstFiles firstFiles (const FileSource& files, std::size_t count)
{
    FirstFiles first;
    while (first.files.size() < count)
    {
        auto file = files();
        if (!file.has_value())
        {
            first.thatWasAll = true;
            break;
        }
        first.files.push_back (std::move (*file));
    }
    return first;
}

// The next report, drawing the bars while it is awaited.
AnalysedFile takeNext (AnalysisStream& analyses, std::optional<ProgressBar>& bars)
{
    if (!bars.has_value())
        return std::move (*analyses.takeOldest());

    while (!analyses.awaitOldest (progressInterval))
        bars->update (barsOf (analyses));
    // The file's bar at its end, then a clean terminal for its report.
    bars->update (barsOf (analyses), true);
    bars->erase();
    return std::move (*analyses.takeOldest());
}
} // namespace

void analyseInOrder (const FileSource& files, const MeterOptions& options, MeterStreams streams, int workers,
                     const std::function<void (AnalysedFile)>& report,
                     const std::function<void (const AnalysedFile&)>& whenDone)
{
    const auto drawsProgress = options.progress && streams.errIsTerminal;
    const auto cores = usableCores();
    const auto window = static_cast<std::size_t> (filesHeldPerWorker * (workers > 0 ? workers : cores));

    // A short run gets no more workers than files, and a core that no file
    // would use reads the next stretch of a file while the current one is
    // measured.
    auto first = firstFiles (files, window);
    const auto knownTasks = static_cast<int> (first.files.size()) + (options.demo ? 1 : 0);
    workers = workerCount (workers, first.thatWasAll ? knownTasks : INT_MAX, cores);
    const auto reading = workers < cores ? StretchReader::Mode::readAhead : StretchReader::Mode::onDemand;

    AnalysisStream analyses (workers, window);
    const auto nextFile = [&]() -> std::optional<ListedFile>
    {
        if (first.files.empty())
            return files();
        auto file = std::move (first.files.front());
        first.files.pop_front();
        return file;
    };
    const auto refill = [&]
    {
        while (analyses.hasRoom())
        {
            auto file = nextFile();
            if (!file.has_value())
                return;
            auto label = file->name;
            analyses.add (
                [&options, &whenDone, drawsProgress, reading, in = streams.in,
                 listed = std::move (*file)] (FileProgress& progress)
                {
                    auto analysed = analyseListedFile (listed, options, drawsProgress, reading, in, progress);
                    if (whenDone != nullptr)
                        whenDone (analysed);
                    return analysed;
                },
                std::move (label));
        }
    };

    // The demo first, then the files in the order given, each a task of its own.
    if (options.demo)
        analyses.add ([&options] (FileProgress&) { return AnalysedFile{ analyseDemo (options), {}, {} }; }, {});
    refill();

    std::optional<ProgressBar> bars;
    if (drawsProgress)
        bars.emplace (streams.err);

    while (!analyses.empty())
    {
        report (takeNext (analyses, bars));
        refill();
    }
}

} // namespace vorlund::analyzer
