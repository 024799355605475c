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

// The layout a source's channels are measured as, "5.1 L R C LFE Ls Rs", or why none.
std::string layoutOf (int numChannels, const ChannelLabels& labels)
{
    juce::String whyNot;
    const auto layout = chooseLayout (numChannels, labels, {}, whyNot);
    return layout.has_value() ? (layout->name + " " + layout->labels().joinIntoString (" ")).toStdString()
                              : whyNot.toStdString();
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
            EXPECT_EQ (layoutOf (ffmpeg->numChannels(), ffmpeg->channelLabels()),
                       layoutOf (wavReader->numChannels(), wavReader->channelLabels()));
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
    const char* measuredAs; // the layout and its labels, or why it cannot be measured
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
        { "Mono", native (AV_CH_LAYOUT_MONO), "mono M" },
        { "Stereo", native (AV_CH_LAYOUT_STEREO), "stereo L R" },
        { "TwoUnnamedChannels", unspecified (2), "stereo L R" },
        { "FiveZeroBack", native (AV_CH_LAYOUT_5POINT0_BACK), "5.0 L R C Ls Rs" },
        { "FiveOneSide", native (AV_CH_LAYOUT_5POINT1), "5.1 L R C LFE Ls Rs" },
        { "FiveOneBack", native (AV_CH_LAYOUT_5POINT1_BACK), "5.1 L R C LFE Ls Rs" },
        { "FiveOneFilmOrder",
          custom ({ AV_CHAN_FRONT_LEFT, AV_CHAN_FRONT_CENTER, AV_CHAN_FRONT_RIGHT, AV_CHAN_SIDE_LEFT,
                    AV_CHAN_SIDE_RIGHT, AV_CHAN_LOW_FREQUENCY }),
          "5.1 L C R Ls Rs LFE" },
        { "SixUnnamedChannels", unspecified (6), "5.1 L R C LFE Ls Rs" },
        { "Quad", native (AV_CH_LAYOUT_QUAD), "quad L R Ls Rs" },
        { "SixOne", native (AV_CH_LAYOUT_6POINT1), "6.1 L R C LFE Cs Ls Rs" },
        { "SevenOne", native (AV_CH_LAYOUT_7POINT1), "7.1 L R C LFE Lrs Rrs Lss Rss" },
        { "SevenOneFourBack",
          native (AV_CH_LAYOUT_7POINT1 | AV_CH_TOP_FRONT_LEFT | AV_CH_TOP_FRONT_RIGHT | AV_CH_TOP_BACK_LEFT
                  | AV_CH_TOP_BACK_RIGHT),
          "7.1.4 L R C LFE Lrs Rrs Lss Rss Ltf Rtf Ltb Rtb" },
        { "FiveOneTwo", native (AV_CH_LAYOUT_5POINT1_BACK | AV_CH_TOP_FRONT_LEFT | AV_CH_TOP_FRONT_RIGHT),
          "5.1.2 L R C LFE Ls Rs Ltf Rtf" },
        { "TwentyTwoTwo", native (AV_CH_LAYOUT_22POINT2),
          "22.2 FL FR FC LFE1 BL BR FLc FRc BC SiL SiR TpC TpFL TpFC TpFR TpBL TpBC TpBR LFE2 TpSiL TpSiR BtFC BtFL "
          "BtFR" },
        { "Hexagonal", native (AV_CH_LAYOUT_HEXAGONAL),
          "has 6 channels whose loudspeakers (FFmpeg layout hexagonal) make no layout the meter knows; name their "
          "layout with --layout 5.1" },
        { "FiveOneWithTwoCentres",
          custom ({ AV_CHAN_FRONT_LEFT, AV_CHAN_FRONT_RIGHT, AV_CHAN_FRONT_CENTER, AV_CHAN_LOW_FREQUENCY,
                    AV_CHAN_FRONT_CENTER, AV_CHAN_SIDE_RIGHT }),
          "has 6 channels whose loudspeakers (FFmpeg layout 6 channels (FL+FR+FC+LFE+FC+SR)) make no layout the "
          "meter knows; name their layout with --layout 5.1" },
        { "TwelveUnnamedChannels", unspecified (12),
          "has 12 channels that name no loudspeakers and have no usual order; name their layout with --layout "
          "7.1.4" },
    };
}

TEST (FfmpegChannelLayout, LoudspeakersInTheirOrderOrAClearError)
{
    for (auto& c : channelLayoutCases())
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (layoutOf (c.layout.nb_channels, channelLabelsOf (c.layout)), c.measuredAs);
        av_channel_layout_uninit (&c.layout);
    }
}

// The Stream line's words: FFmpeg's names, and a count where the channels
// name no loudspeakers, in the singular for an MXF's mono track.
TEST (FfmpegChannelLayout, DescribedAsFfmpegNamesItOrCounted)
{
    struct Case
    {
        AVChannelLayout layout;
        const char* described;
    };
    Case cases[] = {
        { native (AV_CH_LAYOUT_MONO), "mono" },
        { native (AV_CH_LAYOUT_5POINT1), "5.1(side)" },
        { unspecified (1), "1 channel" },
        { unspecified (2), "2 channels" },
        { custom ({ AV_CHAN_FRONT_LEFT, AV_CHAN_FRONT_CENTER }), "2 channels (FL+FC)" },
    };
    for (auto& c : cases)
    {
        EXPECT_EQ (describeChannelLayout (c.layout), c.described);
        av_channel_layout_uninit (&c.layout);
    }
}

} // namespace
} // namespace vorlund::analyzer
