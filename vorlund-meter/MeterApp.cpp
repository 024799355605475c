#include "MeterApp.h"

#include "AudioFileSource.h"
#include "CommandLine.h"
#include "DemoProgramme.h"
#include "FileAnalysis.h"
#include "ProgressBar.h"
#include "Report.h"

#include <optional>

#ifndef VORLUND_VERSION
#define VORLUND_VERSION "dev"
#endif

namespace vorlund::analyzer
{

namespace
{
constexpr const char* programName = "vorlund-meter";

// Files shorter than this are done before a bar would be worth reading.
constexpr double progressMinimumSeconds = 30.0;

ReportEntry analyseDemo (const MeterOptions& options)
{
    const auto programme = makeDemoProgramme (demoSampleRate);
    return { "demo programme (generated in memory)",
             "generated",
             analyseBuffer (programme, demoSampleRate, options.hostBlockSize),
             {} };
}

ReportEntry analyseNamedFile (const juce::String& name, const MeterOptions& options, MeterStreams& streams)
{
    ReportEntry entry{ name, {}, std::nullopt, {} };
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (name);

    juce::String whyNot;
    auto source = AudioFileSource::open (file, whyNot);
    if (source == nullptr)
    {
        entry.error = whyNot;
        return entry;
    }
    entry.format = source->formatName();

    std::optional<ProgressBar> bar;
    const double seconds = static_cast<double> (source->numFrames()) / source->sampleRate();
    if (options.progress && streams.errIsTerminal && seconds >= progressMinimumSeconds)
        bar.emplace (streams.err, name);

    auto outcome = analyseFile (*source, options.hostBlockSize,
                                [&bar] (double fraction)
                                {
                                    if (bar.has_value())
                                        bar->update (fraction);
                                });
    bar.reset();

    entry.result = std::move (outcome.result);
    entry.error = outcome.error;
    return entry;
}
} // namespace

int runMeter (const std::vector<std::string>& arguments, MeterStreams streams)
{
    const auto parsed = parseCommandLine (arguments);
    if (parsed.error.isNotEmpty())
    {
        streams.err << programName << ": " << parsed.error << "\n"
                    << "Try '" << programName << " --help' for more information.\n";
        return exitBadUsageOrInput;
    }

    const auto& options = parsed.options;
    if (options.help)
    {
        streams.out << usageText();
        return exitAllAnalysed;
    }
    if (options.version)
    {
        streams.out << programName << " " << VORLUND_VERSION << "\n";
        return exitAllAnalysed;
    }

    std::vector<ReportEntry> entries;
    bool anyUnreadable = false;
    bool anyMissed = false;
    int reportsPrinted = 0;

    const auto report = [&] (ReportEntry entry)
    {
        if (entry.result.has_value())
        {
            anyMissed = anyMissed || !judgeTarget (*entry.result, options.target).met;
            if (!options.json)
                streams.out << (reportsPrinted++ > 0 ? "\n" : "") << formatTextReport (entry, options.target)
                            << std::flush;
        }
        else
        {
            anyUnreadable = true;
            streams.err << programName << ": " << entry.name << ": " << entry.error << "\n" << std::flush;
        }
        entries.push_back (std::move (entry));
    };

    if (options.demo)
        report (analyseDemo (options));
    for (const auto& name : options.files)
        report (analyseNamedFile (name, options, streams));

    if (options.json)
        streams.out << formatJsonReport (entries, options.target) << std::flush;

    if (anyUnreadable)
        return exitBadUsageOrInput;
    if (options.requireTarget && anyMissed)
        return exitTargetMissed;
    return exitAllAnalysed;
}

} // namespace vorlund::analyzer
