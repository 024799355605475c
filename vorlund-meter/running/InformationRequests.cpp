#include "running/InformationRequests.h"

#include "running/Messages.h"

#ifndef VORLUND_VERSION
#define VORLUND_VERSION "dev"
#endif

namespace vorlund::analyzer
{

std::optional<int> answerInformationRequest (const MeterOptions& options, std::ostream& out)
{
    if (options.help)
        out << usageText();
    else if (options.listSpecs)
        out << formatSpecList();
    else if (options.version)
        out << programName << " " << VORLUND_VERSION << "\n";
    else
        return std::nullopt;
    return exitAllAnalysed;
}

int explainUsageError (const juce::String& error, std::ostream& err)
{
    err << programName << ": " << error << "\n"
        << "Try '" << programName << " --help' for more information.\n";
    return exitBadUsageOrInput;
}

} // namespace vorlund::analyzer
