#pragma once

#include "reading/ChannelLayout.h"

#include <vector>

namespace vorlund::analyzer
{

// How a mono programme is measured: as dual mono, what the two loudspeakers
// of a pair play (+3.01 dB against one channel, and the plug-in's rule), or
// as the single channel it is, as ReplayGain scanners such as loudgain and
// rsgain measure it.
enum class MonoMeasure
{
    dual,
    single
};

// "dual" or "single", as --mono names them.
const char* monoMeasureName (MonoMeasure mono) noexcept;

// Each channel's loudness weight, from its position (see loudnessWeight);
// a dual-mono channel counts twice.
std::vector<double> loudnessWeights (const ChannelLayout& layout, MonoMeasure mono);

} // namespace vorlund::analyzer
