#include "SimdTargets.h"

#include "HalfBandKernels.h"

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

bool roundsAsScalarCode (std::int64_t target)
{
    auto unfused = HWY_EMU128 | HWY_SCALAR;
#if HWY_ARCH_X86
    unfused |= HWY_SSSE3 | HWY_SSE4;
#ifdef HWY_SSE2
    unfused |= HWY_SSE2;
#endif
#endif
    return (target & unfused) != 0;
}

std::int64_t currentTarget() { return kernels::dispatchedTarget(); }

void chooseTargetNow() { hwy::GetChosenTarget().Update (hwy::SupportedTargets()); }

void forceTarget (std::int64_t target) { hwy::SetSupportedTargetsForTest (target); }

void allowAllTargets() { hwy::SetSupportedTargetsForTest (0); }

} // namespace vorlund::simd
