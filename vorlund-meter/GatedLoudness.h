#pragma once

#include <span>

namespace vorlund::analyzer
{

// Integrated loudness after ITU-R BS.1770 from the powers of the 400 ms
// gating blocks, with the engine's gates: an absolute gate at -70 LUFS and a
// relative gate 10 LU below the absolute-gated level. -infinity when no block
// passes. The engine keeps one hour of gating blocks for the live meter; this
// takes any number, so that a longer file is measured whole.
double gatedLoudness (std::span<const double> gatingBlockPowers);

} // namespace vorlund::analyzer
