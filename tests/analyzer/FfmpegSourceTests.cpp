// The FFmpeg reader in the analyzer's library: the same samples as the WAV
// reader, from a file or a stream, and FFmpeg's channel layouts taken as the
// analyzer's speakers.
#include "FfmpegFixtures.h"
#include "TestSignals.h"

#include "measuring/FileAnalysis.h"
#include "reading/AudioFileSource.h"
#include "reading/FfmpegChannelLayout.h"
#include "reading/FfmpegSource.h"

extern "C"
{
#include <libavutil/mem.h>
}

#include <gtest/gtest.h>

#include <fstream>

namespace vorlund::analyzer
{
namespace
{
using namespace vorlund::test;

std::vector<std::string> speakersOf (const std::optional<SurroundLayout>& surround)
{
    std::vector<std::string> labels;
    if (surround.has_value())
        for (const auto speaker : surround->speakers)
            labels.emplace_back (speakerLabel (speaker));
    return labels;
}

FileAnalysisOutcome analyse (AudioSource& source, StretchReader::Mode reading)
{
    return analyseFile (source, 1000, {}, reading, true);
}

// Every figure and every 100 ms reading alike, exactly, read on demand or ahead.
TEST (FfmpegSource, ReadsAWavAsTheWavReaderDoes)
{
    TemporaryFolder folder;

    for (const auto& c : pcmFileCases)
    {
        SCOPED_TRACE (c.name);
        const auto audio =
            ProgrammeBuilder (testRate, c.channels).noise (1.3, -20.0, 1).sine (1.0, -0.4, 7000.0).build();
        const auto file = writeAudioFile (folder.path(), c.name, audio, testRate, c.format, c.floatingPoint);

        juce::String whyNot;
        auto wavReader = AudioFileSource::open (file, whyNot);
        ASSERT_NE (wavReader, nullptr) << whyNot;
        const auto expected = analyse (*wavReader, StretchReader::Mode::onDemand);
        ASSERT_TRUE (expected.result.has_value());

        for (const auto mode : { StretchReader::Mode::onDemand, StretchReader::Mode::readAhead })
        {
            auto ffmpeg = FfmpegSource::openFile (file, std::nullopt, whyNot);
            ASSERT_NE (ffmpeg, nullptr) << whyNot;
            EXPECT_EQ (speakersOf (ffmpeg->surroundLayout()), speakersOf (wavReader->surroundLayout()));
            EXPECT_EQ (ffmpeg->expectedFrames(), std::optional<std::int64_t> (audio.getNumSamples()));
            EXPECT_EQ (analyse (*ffmpeg, mode).result, expected.result);
        }
    }
}

// Read once through, as from a pipe, without seeking: the same readings.
TEST (FfmpegSource, AStreamReadsAsItsFile)
{
    TemporaryFolder folder;
    const auto audio = ProgrammeBuilder (testRate, 2).noise (2.0, -18.0, 4).build();
    const auto file = writeAudioFile (folder.path(), "programme", audio, testRate, FileFormat::flac);

    juce::String whyNot;
    auto fromFile = FfmpegSource::openFile (file, std::nullopt, whyNot);
    ASSERT_NE (fromFile, nullptr) << whyNot;
    std::ifstream bytes (file.getFullPathName().toStdString(), std::ios::binary);
    auto fromStream = FfmpegSource::openStream (bytes, std::nullopt, whyNot);
    ASSERT_NE (fromStream, nullptr) << whyNot;

    EXPECT_EQ (fromStream->formatName(), "FLAC");
    EXPECT_EQ (fromStream->stream()->codec, "flac");
    const auto expected = analyse (*fromFile, StretchReader::Mode::onDemand);
    ASSERT_TRUE (expected.result.has_value()) << expected.error;
    EXPECT_EQ (analyse (*fromStream, StretchReader::Mode::readAhead).result, expected.result);
}

// ---------------------------------------------------------------- layouts

struct ChannelLayoutCase
{
    const char* name;
    AVChannelLayout layout;
    std::vector<const char*> speakers; // empty for mono and stereo
    const char* whyNot;                // empty when measurable
};

AVChannelLayout custom (const std::vector<AVChannel>& channels)
{
    AVChannelLayout layout{};
    layout.order = AV_CHANNEL_ORDER_CUSTOM;
    layout.nb_channels = static_cast<int> (channels.size());
    layout.u.map = static_cast<AVChannelCustom*> (av_calloc (channels.size(), sizeof (AVChannelCustom)));
    for (size_t i = 0; i < channels.size(); ++i)
        layout.u.map[i].id = channels[i];
    return layout;
}

AVChannelLayout native (std::uint64_t mask)
{
    AVChannelLayout layout{};
    av_channel_layout_from_mask (&layout, mask);
    return layout;
}

AVChannelLayout unspecified (int channels)
{
    AVChannelLayout layout{};
    av_channel_layout_default (&layout, channels);
    layout.order = AV_CHANNEL_ORDER_UNSPEC;
    layout.u.mask = 0;
    return layout;
}

std::vector<ChannelLayoutCase> channelLayoutCases()
{
    return {
        { "Mono", native (AV_CH_LAYOUT_MONO), {}, "" },
        { "Stereo", native (AV_CH_LAYOUT_STEREO), {}, "" },
        { "TwoUnnamedChannels", unspecified (2), {}, "" },
        { "FiveZeroBack", native (AV_CH_LAYOUT_5POINT0_BACK), { "L", "R", "C", "Ls", "Rs" }, "" },
        { "FiveOneSide", native (AV_CH_LAYOUT_5POINT1), { "L", "R", "C", "LFE", "Ls", "Rs" }, "" },
        { "FiveOneBack", native (AV_CH_LAYOUT_5POINT1_BACK), { "L", "R", "C", "LFE", "Ls", "Rs" }, "" },
        { "FiveOneFilmOrder",
          custom ({ AV_CHAN_FRONT_LEFT, AV_CHAN_FRONT_CENTER, AV_CHAN_FRONT_RIGHT, AV_CHAN_SIDE_LEFT,
                    AV_CHAN_SIDE_RIGHT, AV_CHAN_LOW_FREQUENCY }),
          { "L", "C", "R", "Ls", "Rs", "LFE" },
          "" },
        { "SixUnnamedChannels", unspecified (6), { "L", "R", "C", "LFE", "Ls", "Rs" }, "" },
        { "Quad", native (AV_CH_LAYOUT_QUAD), {}, "has 4 channels; only mono, stereo, 5.0 and 5.1 can be measured" },
        { "Hexagonal",
          native (AV_CH_LAYOUT_HEXAGONAL),
          {},
          "has 6 channels whose layout (hexagonal) is neither 5.0 nor 5.1; only mono, stereo, 5.0 and 5.1 can be "
          "measured" },
        { "FiveOneWithTwoCentres",
          custom ({ AV_CHAN_FRONT_LEFT, AV_CHAN_FRONT_RIGHT, AV_CHAN_FRONT_CENTER, AV_CHAN_LOW_FREQUENCY,
                    AV_CHAN_FRONT_CENTER, AV_CHAN_SIDE_RIGHT }),
          {},
          "has 6 channels whose layout (6 channels (FL+FR+FC+LFE+FC+SR)) is neither 5.0 nor 5.1; only mono, "
          "stereo, 5.0 and 5.1 can be measured" },
        { "SevenOne",
          native (AV_CH_LAYOUT_7POINT1),
          {},
          "has 8 channels; only mono, stereo, 5.0 and 5.1 can be measured" },
    };
}

TEST (FfmpegChannelLayout, SpeakersInTheirOrderOrAClearError)
{
    for (auto& c : channelLayoutCases())
    {
        SCOPED_TRACE (c.name);
        std::optional<SurroundLayout> surround;
        juce::String whyNot;
        const auto measurable = measurableLayout (c.layout, surround, whyNot);
        EXPECT_EQ (measurable, juce::String (c.whyNot).isEmpty());
        EXPECT_EQ (whyNot, juce::String (c.whyNot));

        EXPECT_EQ (speakersOf (surround), std::vector<std::string> (c.speakers.begin(), c.speakers.end()));
        av_channel_layout_uninit (&c.layout);
    }
}

} // namespace
} // namespace vorlund::analyzer
