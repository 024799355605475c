#include "running/OrderedAnalysis.h"

#include "OrderedWorkers.h"
#include "reporting/ProgressBar.h"
#include "running/ProgrammeAnalysis.h"
#include "running/WorkerCount.h"

#include <chrono>
#include <optional>

namespace vorlund::analyzer
{

namespace
{
// How often the bars are brought up to date while a report is awaited.
constexpr std::chrono::milliseconds progressInterval{ 100 };

// The bars of the files not reported yet, those still being analysed and
// those done but waiting for an earlier one.
std::vector<ProgressBar::Line> barsFrom (std::size_t firstUnreported, const std::vector<FileProgress>& progress,
                                         const std::vector<juce::String>& labels)
{
    std::vector<ProgressBar::Line> lines;
    for (auto i = firstUnreported; i < progress.size(); ++i)
    {
        if (!progress[i].shown.load())
            continue;
        const auto fraction = progress[i].fraction.load();
        lines.push_back (
            { labels[i], fraction >= 0.0 ? std::optional (fraction) : std::nullopt, progress[i].seconds.load() });
    }
    return lines;
}
} // namespace

void analyseInOrder (const std::vector<FileArgument>& files, const MeterOptions& options, MeterStreams streams,
                     int workers, const std::function<void (ReportEntry)>& report)
{
    // The demo first, then the files in the order given, each a task of its own.
    const auto drawsProgress = options.progress && streams.errIsTerminal;
    const auto numTasks = files.size() + (options.demo ? 1u : 0u);
    std::vector<FileProgress> progress (numTasks);
    std::vector<juce::String> labels;
    std::vector<OrderedWorkers<ReportEntry>::Task> tasks;

    workers = workerCount (workers, static_cast<int> (numTasks));
    // A core that no file would use reads the next stretch of a file while
    // the current one is measured.
    const auto reading = workers < usableCores() ? StretchReader::Mode::readAhead : StretchReader::Mode::onDemand;

    if (options.demo)
    {
        tasks.emplace_back ([&options] { return analyseDemo (options); });
        labels.push_back ({});
    }
    for (const auto& file : files)
    {
        auto& fileProgress = progress[tasks.size()];
        tasks.emplace_back ([&options, &fileProgress, file, drawsProgress, reading, in = streams.in]
                            { return analyseNamedFile (file, options, drawsProgress, reading, in, fileProgress); });
        labels.push_back (file.name);
    }

    std::optional<ProgressBar> bars;
    if (drawsProgress)
        bars.emplace (streams.err);

    OrderedWorkers<ReportEntry> analyses (std::move (tasks), workers);

    for (std::size_t i = 0; i < numTasks; ++i)
    {
        std::optional<ReportEntry> entry;

        if (bars.has_value())
        {
            while (!(entry = analyses.take (i, progressInterval)))
                bars->update (barsFrom (i, progress, labels));

            // The file's bar at its end, then a clean terminal for its report.
            bars->update (barsFrom (i, progress, labels), true);
            bars->erase();
        }
        else
        {
            entry = analyses.take (i);
        }

        report (std::move (*entry));
    }
}

} // namespace vorlund::analyzer
