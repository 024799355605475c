// The gain tags' values as players read them.
#include "SignalGenerators.h"
#include "tagging/ReplayGain.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorlund::analyzer
{
namespace
{
using vorlund::test::minusInf;

TEST (ReplayGainValues, GainToMinus18LufsPeakAsRatioR128InQ7_8)
{
    EXPECT_EQ (replayGainText (-23.0), "5.00 dB");
    EXPECT_EQ (replayGainText (-10.5), "-7.50 dB");
    EXPECT_EQ (replayGainText (-18.004), "0.00 dB"); // never "-0.00"
    EXPECT_EQ (replayGainText (-17.996), "0.00 dB");
    EXPECT_EQ (replayGainText (-31.126), "13.13 dB");

    EXPECT_EQ (replayGainPeakText (0.0), "1.000000");
    EXPECT_EQ (replayGainPeakText (-20.0), "0.100000");
    EXPECT_EQ (replayGainPeakText (1.0), "1.122018"); // true peaks may pass full scale
    EXPECT_EQ (replayGainPeakText (minusInf), "0.000000");

    EXPECT_EQ (r128GainText (-23.0), "0");
    EXPECT_EQ (r128GainText (-16.0), "-1792");
    EXPECT_EQ (r128GainText (-30.0), "1792");
    EXPECT_EQ (r128GainText (-23.5), "128");
    EXPECT_EQ (r128GainText (-23.0 - 1.0 / 512.0), "1"); // half a step rounds away from zero
    EXPECT_EQ (r128GainText (200.0), "-32768");          // the field's 16 bits
}

std::vector<std::string> keysOf (const std::vector<TagField>& fields)
{
    std::vector<std::string> keys;
    for (const auto& field : fields)
        keys.push_back (field.key.toStdString());
    return keys;
}

TEST (ReplayGainValues, FieldsPerFamilyTrackThenAlbum)
{
    const LoudnessFigures track{ -14.0, -0.5 };
    const LoudnessFigures album{ -16.0, 0.2 };

    const auto flac = gainTagFields (TagFamily::flac, track, album);
    EXPECT_EQ (keysOf (flac), (std::vector<std::string>{ "REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK",
                                                         "REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK" }));
    EXPECT_EQ (flac[0].value, "-4.00 dB");
    EXPECT_EQ (flac[1].value, "0.944061");
    EXPECT_EQ (flac[2].value, "-2.00 dB");
    EXPECT_EQ (flac[3].value, "1.023293");

    // Opus: its own fields, relative to -23 LUFS, and no peak.
    const auto opusFields = gainTagFields (TagFamily::opus, track, album);
    EXPECT_EQ (keysOf (opusFields), (std::vector<std::string>{ "R128_TRACK_GAIN", "R128_ALBUM_GAIN" }));
    EXPECT_EQ (opusFields[0].value, "-2304");
    EXPECT_EQ (opusFields[1].value, "-1792");

    for (const auto family : { TagFamily::oggVorbis, TagFamily::mp3, TagFamily::mp4 })
        EXPECT_EQ (keysOf (gainTagFields (family, track, std::nullopt)),
                   (std::vector<std::string>{ "REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK" }));

    // Silence has no gain to bring it anywhere.
    EXPECT_TRUE (gainTagFields (TagFamily::flac, { minusInf, minusInf }, std::nullopt).empty());
    EXPECT_EQ (keysOf (gainTagFields (TagFamily::mp3, { minusInf, minusInf }, album)),
               (std::vector<std::string>{ "REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK" }));
}

} // namespace
} // namespace vorlund::analyzer
