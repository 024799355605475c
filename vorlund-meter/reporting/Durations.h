#pragma once

#include <juce_core/juce_core.h>

namespace vorlund::analyzer
{

// A duration as a clock reads it, h:mm:ss with the hours always shown and
// the decimals asked for: 0:00:40.000, 1:02:03.5. Rounded once, so that
// 59.9996 s reads 0:01:00.000.
juce::String formatClock (double seconds, int decimals);

} // namespace vorlund::analyzer
