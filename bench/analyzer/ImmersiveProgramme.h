#pragma once

#include "CompressedProgrammes.h"

#include <juce_core/juce_core.h>

#include <string>

namespace vorlund::bench
{

// A 7.1.4 programme (12 channels, 24-bit WAV with the 7.1.4 channel mask)
// of `seconds`, made by ffmpeg from the stereo WAV of `wavSeconds`, looped,
// spread over the loudspeakers at different levels so that every channel,
// and its weighting, counts. Where the measuring costs most: twelve channels
// to filter and to oversample for true peak. An empty file name when ffmpeg
// fails.
CompressedProgramme makeImmersiveWav (const juce::File& folder, const std::string& wav, double wavSeconds,
                                      double seconds);

} // namespace vorlund::bench
