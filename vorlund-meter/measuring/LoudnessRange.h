#pragma once

#include <span>

namespace vorlund::analyzer
{

// Loudness range after EBU Tech 3342 from a series of short-term (3 s)
// loudness readings in LUFS: readings at or above -70 LUFS pass the absolute
// gate, those at or above their power mean minus 20 LU the relative gate, and
// the range is the spread between the 10th and 95th percentiles of what
// passes. 0 LU when nothing passes.
double loudnessRange (std::span<const double> shortTermLufs);

} // namespace vorlund::analyzer
