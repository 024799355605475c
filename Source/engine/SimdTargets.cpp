#include "SimdTargets.h"

#include <hwy/highway.h>
#include <hwy/targets.h>

#include <algorithm>

namespace vorlund::simd
{

// The engine library is compiled with every attainable target (the build
// defines HWY_COMPILE_ALL_ATTAINABLE for it), so the scalar one is here too.
std::vector<std::int64_t> availableTargets()
{
    auto targets = hwy::SupportedAndGeneratedTargets();
    // Highway's bits are ordered best first from the lowest.
    std::sort (targets.begin(), targets.end());
    return targets;
}

std::string targetName (std::int64_t target) { return hwy::TargetName (target); }

std::int64_t currentTarget()
{
    // The best of the targets allowed now.
    const auto targets = availableTargets();
    return targets.empty() ? HWY_STATIC_TARGET : targets.front();
}

void forceTarget (std::int64_t target) { hwy::SetSupportedTargetsForTest (target); }

void allowAllTargets() { hwy::SetSupportedTargetsForTest (0); }

} // namespace vorlund::simd
