#include "running/ResultsSummary.h"

#include "reporting/CatalogueSummary.h"
#include "reporting/NameBytes.h"
#include "running/ExitStatus.h"
#include "running/Messages.h"
#include "running/ResultLine.h"

#include <cerrno>
#include <cstring>
#include <unordered_map>

namespace vorlund::analyzer
{

namespace
{
struct HeldLines
{
    std::unordered_map<std::string, ResultRecord> measured;
    std::unordered_map<std::string, ResultRecord> listedTwice;
    std::vector<std::string> order; // paths as first met, so that equal names keep a fixed order
};

// Reads one results file's whole lines into `held`; false when it cannot be read.
bool readResults (const std::string& pathBytes, HeldLines& held, MeterStreams streams)
{
    const auto path = readableName (pathBytes);
    const auto read =
        readResultLines (pathBytes,
                         [&held] (ResultRecord&& record)
                         {
                             auto& into = record.listedBefore ? held.listedTwice : held.measured;
                             if (!held.measured.contains (record.path) && !held.listedTwice.contains (record.path))
                                 held.order.push_back (record.path);
                             into.insert_or_assign (record.path, std::move (record));
                         });
    if (!read.opened)
    {
        complain (streams.err, path, "cannot read the results file: " + juce::String (std::strerror (errno)));
        return false;
    }
    if (read.tornLast)
        complain (streams.err, path, "passed over a torn last line, left by a run that was stopped");
    if (read.notResults > 0)
        complain (streams.err, path, notResultsNotice (read.notResults));
    if (!read.readToEnd)
    {
        complain (streams.err, path, "could not be read to its end");
        return false;
    }
    return true;
}
} // namespace

int summariseResults (const MeterOptions& options, MeterStreams streams)
{
    HeldLines held;
    RunTally tally;
    // By the names' bytes: a results file's name need not be UTF-8.
    for (const auto& path : options.fileBytes)
        tally.anyUnreadable = !readResults (path, held, streams) || tally.anyUnreadable;

    CatalogueSummary summary (options.target, options.spec);
    for (const auto& path : held.order)
    {
        for (const auto* lines : { &held.measured, &held.listedTwice })
            if (const auto found = lines->find (path); found != lines->end())
                summary.add (catalogueFileOf (found->second));
    }
    streams.out << summary.format() << std::flush;

    tally.anyUnreadable = tally.anyUnreadable || summary.anyNotMeasured();
    tally.anyMissed = summary.anyFailed();
    return exitStatusFor (tally, options);
}

} // namespace vorlund::analyzer
