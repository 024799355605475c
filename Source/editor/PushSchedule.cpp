#include "PushSchedule.h"

namespace vorlund
{

bool PushSchedule::loadOnResize (bool hasPeer) noexcept
{
    if (pageLoaded || !hasPeer)
        return false;

    pageLoaded = true;
    return true;
}

void PushSchedule::pageFinishedLoading() noexcept
{
    // Before the editor navigates, a finished load is no page of ours, and
    // restarting the count would only hold back the fallback load.
    if (pageLoaded)
        tickCount = 0;
}

TickPlan PushSchedule::nextTick() noexcept
{
    TickPlan plan;

    if (!pageLoaded)
    {
        // Nothing is sent on the tick that loads the page.
        if (tickCount >= fallbackLoadTick)
        {
            pageLoaded = true;
            plan.loadPage = true;
        }
    }
    else
    {
        plan.meterScript = true;
        plan.wiringScript = tickCount <= lastWiringTick;
        plan.parameterScript = tickCount >= firstParameterTick && tickCount <= lastParameterTick;
    }

    if (tickCount < countLimit)
        ++tickCount;

    return plan;
}

} // namespace vorlund
