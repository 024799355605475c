#pragma once

#include <cstdint>

namespace vorlund
{

// What one tick of the editor's push timer does.
struct TickPlan
{
    bool loadPage = false;
    bool meterScript = false;
    bool wiringScript = false;
    bool parameterScript = false;

    bool operator== (const TickPlan&) const = default;
};

// When the editor loads its page and which scripts each 33 ms tick sends.
// The page gives no notice when it has mounted, so the wiring script and the
// parameter values are repeated over a window of ticks instead. The windows
// count from the editor's construction and start again whenever the web view
// finishes loading the page, so a page that loads late, or comes back after
// the web view blanked it, still gets its sending functions and the values.
class PushSchedule
{
public:
    // The tick on which an editor that never got a window peer loads its page.
    static constexpr std::int32_t fallbackLoadTick = 15;
    static constexpr std::int32_t lastWiringTick = 59;
    static constexpr std::int32_t firstParameterTick = 4;
    static constexpr std::int32_t lastParameterTick = 30;

    // Called from resized(): true when the page is to be loaded now, which
    // happens once, on the first call with a window peer.
    bool loadOnResize (bool hasPeer) noexcept;

    // Called when the web view has finished loading a page: that page has not
    // been wired yet, so every window opens again from this tick on.
    void pageFinishedLoading() noexcept;

    // Plans the tick that starts now and advances the count.
    TickPlan nextTick() noexcept;

    std::int32_t ticks() const noexcept { return tickCount; }
    bool isPageLoaded() const noexcept { return pageLoaded; }

private:
    // Past the last window the count only has to stay there, never wrap.
    static constexpr std::int32_t countLimit = lastWiringTick + 1;

    std::int32_t tickCount = 0;
    bool pageLoaded = false;
};

} // namespace vorlund
