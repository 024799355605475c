#include "measuring/LoudnessWeights.h"

namespace vorlund::analyzer
{

const char* monoMeasureName (MonoMeasure mono) noexcept { return mono == MonoMeasure::single ? "single" : "dual"; }

std::vector<double> loudnessWeights (const ChannelLayout& layout, MonoMeasure mono)
{
    std::vector<double> weights;
    for (const auto& channel : layout.channels)
        weights.push_back (loudnessWeight (channel.position));
    if (layout.numChannels() == 1 && mono == MonoMeasure::dual)
        weights.front() *= 2.0;
    return weights;
}

} // namespace vorlund::analyzer
