#include "running/ExitStatus.h"

namespace vorlund::analyzer
{

int exitStatusFor (const RunTally& tally, const MeterOptions& options)
{
    if (tally.anyUnreadable)
        return exitBadUsageOrInput;
    if ((options.requireTarget || options.spec != nullptr) && tally.anyMissed)
        return exitTargetMissed;
    if (tally.anyBextCheckFailed)
        return exitTargetMissed;
    return exitAllAnalysed;
}

} // namespace vorlund::analyzer
