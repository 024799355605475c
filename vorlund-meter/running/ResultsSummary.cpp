#include "running/ResultsSummary.h"

#include "reporting/CatalogueSummary.h"
#include "running/ExitStatus.h"
#include "running/Messages.h"
#include "running/ResultLine.h"

#include <cerrno>
#include <cstring>
#include <fstream>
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
bool readResults (const juce::String& path, HeldLines& held, MeterStreams streams)
{
    std::ifstream in (path.toStdString(), std::ios::binary);
    if (!in)
    {
        complain (streams.err, path, "cannot read the results file: " + juce::String (std::strerror (errno)));
        return false;
    }
    int notResults = 0;
    std::string line;
    while (std::getline (in, line))
    {
        if (in.eof())
        {
            complain (streams.err, path, "passed over a torn last line, left by a run that was stopped");
            break;
        }
        auto record = parseResultLine (juce::String::fromUTF8 (line.data(), static_cast<int> (line.size())));
        if (!record.has_value())
        {
            ++notResults;
            continue;
        }
        auto& into = record->listedBefore ? held.listedTwice : held.measured;
        if (!held.measured.contains (record->path) && !held.listedTwice.contains (record->path))
            held.order.push_back (record->path);
        into.insert_or_assign (record->path, std::move (*record));
    }
    if (notResults > 0)
        complain (streams.err, path,
                  "passed over " + juce::String (notResults)
                      + (notResults == 1 ? " line that is not a result" : " lines that are not results"));
    if (in.bad())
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
    for (const auto& path : options.files)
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
