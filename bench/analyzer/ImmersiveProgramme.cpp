/*
 * Loops a stereo WAV to the wanted length and mixes its two channels into twelve in a single
 * ffmpeg run, returning a descriptor of the same kind as the compressed programmes.
 */
#include "ImmersiveProgramme.h"

#include <cmath>

namespace vorlund::bench
{

CompressedProgramme makeImmersiveWav (const juce::File& folder, const std::string& wav, double wavSeconds,
                                      double seconds)
{
    const auto file = folder.getChildFile ("immersive-7.1.4.wav").getFullPathName().toStdString();
    // Repeats after the first pass: 60 s from a 45 s WAV needs 2 passes, so 1 repeat, and -t trims
    // the 90 s to 60.
    const auto loops = static_cast<int> (std::ceil (seconds / wavSeconds)) - 1;
    // ffmpeg 5.1 has no name for 7.1.4; its channels, in the WAV mask's order.
    const std::string spread = "pan=FL+FR+FC+LFE+BL+BR+SL+SR+TFL+TFR+TBL+TBR"
                               "|FL=c0|FR=c1|FC=0.5*c0+0.5*c1|LFE=0.3*c0+0.3*c1|BL=0.6*c1|BR=0.6*c0"
                               "|SL=0.7*c0|SR=0.7*c1|TFL=0.4*c0|TFR=0.4*c1|TBL=0.3*c1|TBR=0.3*c0";
    if (!runFfmpeg (folder, { "-stream_loop", std::to_string (loops), "-i", wav, "-t", std::to_string (seconds), "-af",
                              spread, "-c:a", "pcm_s24le", file }))
        return {};
    const auto title = "WAV, 24-bit 7.1.4, " + std::to_string (static_cast<int> (seconds / 60.0)) + " min";
    // The final false leaves this programme out of the decode comparison.
    return { title, file, 0, seconds, false };
}

} // namespace vorlund::bench
