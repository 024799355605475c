// 5.0 and 5.1 files through the built vorlund-meter, against libebur128 with
// the same speakers: channel weights, the LFE left out, the layout taken from
// a WAV file's channel mask or the usual order, true peak per channel.
#include "MeterBinary.h"
#include "ReferenceMeter.h"
#include "TestSignals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vorlund::analyzer
{
namespace
{
using namespace vorlund::test;
using ::testing::HasSubstr;

using Set = juce::AudioChannelSet;

// Each speaker a different signal and level, so that a swapped channel, a
// wrong weight or a counted LFE shows in the readings. The LFE is the
// loudest channel by far.
juce::AudioBuffer<float> surroundProgramme (bool withLfe)
{
    const auto channel = [] (std::int64_t seed, double rmsDbfs, double lowpassHz)
    {
        return ProgrammeBuilder (testRate, 1)
            .noise (4.0, rmsDbfs, seed, false, lowpassHz)
            .silence (1.0)
            .noise (6.0, rmsDbfs - 8.0, seed + 1, false, lowpassHz)
            .build();
    };
    std::vector<juce::AudioBuffer<float>> channels;
    channels.push_back (channel (1, -20.0, 8000.0)); // L
    channels.push_back (channel (3, -23.0, 6000.0)); // R
    channels.push_back (channel (5, -18.0, 4000.0)); // C
    if (withLfe)
        channels.push_back (ProgrammeBuilder (testRate, 1).sine (11.0, -3.0, 50.0).build()); // LFE
    channels.push_back (channel (7, -26.0, 10000.0));                                        // Ls
    channels.push_back (channel (9, -30.0, 12000.0));                                        // Rs

    juce::AudioBuffer<float> programme (static_cast<int> (channels.size()), channels[0].getNumSamples());
    for (int c = 0; c < programme.getNumChannels(); ++c)
        programme.copyFrom (c, 0, channels[static_cast<size_t> (c)], 0, 0, programme.getNumSamples());
    return programme;
}

Set sideSurround51()
{
    Set set;
    for (auto type : { Set::left, Set::right, Set::centre, Set::LFE, Set::leftSurroundSide, Set::rightSurroundSide })
        set.addChannel (type);
    return set;
}

struct SurroundCase
{
    const char* name;
    bool withLfe;
    std::function<juce::File (const juce::File& folder, const juce::AudioBuffer<float>& audio)> write;
    const char* layout;
};

void PrintTo (const SurroundCase& c, std::ostream* os) { *os << c.name; }

const SurroundCase surroundCases[] = {
    { "Wav51BackSurroundMask", true,
      [] (const juce::File& f, const juce::AudioBuffer<float>& a)
      { return writeWavWithChannels (f, "back", a, testRate, Set::create5point1()); },
      "5.1 (L R C LFE Ls Rs)" },
    { "Wav51SideSurroundMask", true,
      [] (const juce::File& f, const juce::AudioBuffer<float>& a)
      { return writeWavWithChannels (f, "side", a, testRate, sideSurround51()); },
      "5.1 (L R C LFE Ls Rs)" },
    { "Wav51NoMask", true,
      [] (const juce::File& f, const juce::AudioBuffer<float>& a)
      { return writeWavWithChannels (f, "plain", a, testRate, Set::discreteChannels (6)); },
      "5.1 (L R C LFE Ls Rs)" },
    { "Flac51", true,
      [] (const juce::File& f, const juce::AudioBuffer<float>& a)
      { return writeAudioFile (f, "surround", a, testRate, FileFormat::flac); },
      "5.1 (L R C LFE Ls Rs)" },
    { "Wav50Mask", false,
      [] (const juce::File& f, const juce::AudioBuffer<float>& a)
      { return writeWavWithChannels (f, "five", a, testRate, Set::create5point0()); },
      "5.0 (L R C Ls Rs)" },
    { "Flac50", false,
      [] (const juce::File& f, const juce::AudioBuffer<float>& a)
      { return writeAudioFile (f, "five", a, testRate, FileFormat::flac); },
      "5.0 (L R C Ls Rs)" },
};

class SurroundFile : public ::testing::TestWithParam<SurroundCase>
{
protected:
    TemporaryFolder folder;
};

TEST_P (SurroundFile, ReadingsMatchLibebur128WithTheSameSpeakers)
{
    const auto& c = GetParam();
    const auto file = c.write (folder.path(), surroundProgramme (c.withLfe));
    ASSERT_TRUE (file.existsAsFile());

    const auto outcome = runMeterBinary ({ "--json", file.getFullPathName().toStdString() });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
    const auto json = juce::JSON::parse (juce::String (outcome.out))["files"][0];

    std::vector<ReferenceChannel> speakers{ ReferenceChannel::left, ReferenceChannel::right, ReferenceChannel::centre };
    if (c.withLfe)
        speakers.push_back (ReferenceChannel::unused);
    speakers.push_back (ReferenceChannel::leftSurround);
    speakers.push_back (ReferenceChannel::rightSurround);
    const auto reference = measureWithLibebur128 (readAudioFile (file), testRate, 480, speakers);

    EXPECT_EQ (static_cast<int> (json["channels"]), c.withLfe ? 6 : 5);
    EXPECT_NEAR (static_cast<double> (json["integratedLufs"]), reference.integratedLufs, 0.01);
    EXPECT_NEAR (static_cast<double> (json["maxMomentaryLufs"]), reference.maxMomentaryLufs, 0.01);
    EXPECT_NEAR (static_cast<double> (json["maxShortTermLufs"]), reference.maxShortTermLufs, 0.01);
    EXPECT_NEAR (static_cast<double> (json["loudnessRangeLu"]), reference.loudnessRangeLu, 0.2);
    EXPECT_NEAR (static_cast<double> (json["maxTruePeakDbtp"]), reference.truePeakDbtp, 0.5);

    const auto* peaks = json["truePeakPerChannelDbtp"].getArray();
    ASSERT_NE (peaks, nullptr);
    ASSERT_EQ (peaks->size(), static_cast<int> (reference.channelTruePeakDbtp.size()));
    for (int ch = 0; ch < peaks->size(); ++ch)
        EXPECT_NEAR (static_cast<double> ((*peaks)[ch]), reference.channelTruePeakDbtp[static_cast<size_t> (ch)], 0.5)
            << "channel " << ch;

    // Sample peak and RMS per channel, straight from the samples.
    const auto samples = readAudioFile (file);
    const auto* samplePeaks = json["samplePeakDbfs"].getArray();
    const auto* rms = json["rmsDbfs"].getArray();
    ASSERT_TRUE (samplePeaks != nullptr && rms != nullptr);
    ASSERT_EQ (samplePeaks->size(), samples.getNumChannels());
    ASSERT_EQ (rms->size(), samples.getNumChannels());
    for (int ch = 0; ch < samples.getNumChannels(); ++ch)
    {
        const auto n = samples.getNumSamples();
        EXPECT_NEAR (static_cast<double> ((*samplePeaks)[ch]), 20.0 * std::log10 (samples.getMagnitude (ch, 0, n)),
                     0.01)
            << "channel " << ch;
        EXPECT_NEAR (static_cast<double> ((*rms)[ch]), 20.0 * std::log10 (samples.getRMSLevel (ch, 0, n)), 0.01)
            << "channel " << ch;
    }

    const auto text = runMeterBinary ({ file.getFullPathName().toStdString() });
    EXPECT_THAT (text.out, HasSubstr (c.layout));
    EXPECT_THAT (text.out, HasSubstr ("  True peak "));
    EXPECT_THAT (text.out, HasSubstr (" dBFS Rs\n"));
}

INSTANTIATE_TEST_SUITE_P (GeneratedFiles, SurroundFile, ::testing::ValuesIn (surroundCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Independent of libebur128: the LFE does not count, a surround counts
// 1.41 times a front channel (+1.49 dB).
TEST (SurroundWeights, LfeIsLeftOutAndSurroundsWeighMore)
{
    TemporaryFolder folder;
    const auto measure = [&folder] (int loudChannel)
    {
        juce::AudioBuffer<float> audio (6, static_cast<int> (testRate * 5));
        audio.clear();
        const auto tone = ProgrammeBuilder (testRate, 1).sine (5.0, -20.0, 997.0).build();
        audio.copyFrom (loudChannel, 0, tone, 0, 0, audio.getNumSamples());
        const auto file = writeWavWithChannels (folder.path(), "ch" + juce::String (loudChannel), audio, testRate,
                                                Set::create5point1());
        const auto outcome = runMeterBinary ({ "--json", file.getFullPathName().toStdString() });
        return static_cast<double> (juce::JSON::parse (juce::String (outcome.out))["files"][0]["integratedLufs"]);
    };

    const auto centre = measure (2);
    EXPECT_NEAR (measure (0), centre, 0.01);
    EXPECT_NEAR (measure (4) - centre, 10.0 * std::log10 (1.41), 0.01);

    // The LFE alone is silence to loudness, but not to true peak.
    juce::AudioBuffer<float> lfeOnly (6, static_cast<int> (testRate * 5));
    lfeOnly.clear();
    lfeOnly.copyFrom (3, 0, ProgrammeBuilder (testRate, 1).sine (5.0, -6.0, 50.0).build(), 0, 0,
                      lfeOnly.getNumSamples());
    const auto file = writeWavWithChannels (folder.path(), "lfe", lfeOnly, testRate, Set::create5point1());
    const auto outcome = runMeterBinary ({ "--json", file.getFullPathName().toStdString() });
    const auto json = juce::JSON::parse (juce::String (outcome.out))["files"][0];
    EXPECT_TRUE (json["integratedLufs"].isVoid()) << outcome.out;           // JSON null: silence
    EXPECT_NEAR (static_cast<double> (json["maxTruePeakDbtp"]), -6.0, 0.2); // still peaks
}

// Files of other layouts keep a clear refusal.
TEST (SurroundRefusals, LayoutsOtherThanFiveChannelsAreNamed)
{
    TemporaryFolder folder;
    Set sixPointZero;
    for (auto type : { Set::left, Set::right, Set::centre, Set::leftSurround, Set::rightSurround, Set::centreSurround })
        sixPointZero.addChannel (type);
    juce::AudioBuffer<float> six (6, 4800);
    six.clear();
    const auto masked = writeWavWithChannels (folder.path(), "six-zero", six, testRate, sixPointZero);
    const auto aiff = writeAudioFile (folder.path(), "surround", six, testRate, FileFormat::aiff);
    // More channels than JUCE has speaker names for: discrete channels are
    // numbered upwards from 128.
    juce::AudioBuffer<float> many (130, 480);
    many.clear();
    const auto discrete = writeWavWithChannels (folder.path(), "many", many, testRate, Set::discreteChannels (130));

    const auto outcome = runMeterBinary ({ masked.getFullPathName().toStdString(), aiff.getFullPathName().toStdString(),
                                           discrete.getFullPathName().toStdString() });
    EXPECT_EQ (outcome.exitCode, 2);
    EXPECT_THAT (outcome.err, HasSubstr ("six-zero.wav: has 6 channels whose loudspeakers (WAV channel mask 0x137) "
                                         "make no layout the meter knows; name their layout with --layout 5.1\n"));
    EXPECT_THAT (outcome.err, HasSubstr ("surround.aiff: has 6 channels that name no loudspeakers in an AIFF file; "
                                         "name their layout with --layout 5.1\n"));
    EXPECT_THAT (outcome.err, HasSubstr ("many.wav: has 130 channels; the meter measures at most 24\n"));
}

} // namespace
} // namespace vorlund::analyzer
