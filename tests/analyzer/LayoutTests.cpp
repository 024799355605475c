// Every named layout through the built vorlund-meter, against libebur128 with
// each channel at its BS.2051 position: a channel at a wrong weight or in a
// wrong place moves the readings. Files with a WAV channel mask and files
// whose channels name nothing, measured with --layout.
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
using R = ReferenceChannel;

// One row drives both suites. The positions, the mask bits where given, and the space-separated
// labels run in parallel, one entry per channel in file order, so a channel added to one has to go
// into the others at the same index.
struct LayoutCase
{
    // Doubles as the argument to --layout and as the "layout" value expected back in the JSON.
    const char* name;
    // The size of this list is also the channel count of the generated file. An LFE therefore
    // keeps its place as R::unused, which libebur128 leaves out of the loudness sum; dropping the
    // entry would shift the channels after it.
    std::vector<R> positions;  // libebur128's, in the layout's order
    // Keep the bits ascending: a juce::AudioChannelSet holds a set, not a sequence, and a WAV file
    // stores its channels in mask order. A bit alone does not fix the angle: 9 and 10 are the
    // surrounds at 110 degrees in 5.0, but the side pair at 90 degrees in 7.0.
    std::vector<int> maskBits; // the WAV mask's loudspeakers in channel order; empty where a mask cannot name them
    const char* labels;
};

// GoogleTest finds this by argument-dependent lookup and prints the layout's name for a failing
// parameter instead of a dump of its bytes.
void PrintTo (const LayoutCase& c, std::ostream* os) { *os << c.name; }

// The order matters at the end: LayoutWriting takes the last row but one and expects 7.1.4 there,
// so a new row belongs further up.
const LayoutCase layoutCases[] = {
    { "3.0", { R::mp030, R::mm030, R::mp000 }, { 0, 1, 2 }, "L R C" },
    { "quad", { R::mp030, R::mm030, R::mp110, R::mm110 }, { 0, 1, 4, 5 }, "L R Ls Rs" },
    { "4.0", { R::mp030, R::mm030, R::mp000, R::mp180 }, { 0, 1, 2, 8 }, "L R C Cs" },
    { "5.0", { R::mp030, R::mm030, R::mp000, R::mp110, R::mm110 }, { 0, 1, 2, 9, 10 }, "L R C Ls Rs" },
    { "5.1", { R::mp030, R::mm030, R::mp000, R::unused, R::mp110, R::mm110 }, { 0, 1, 2, 3, 4, 5 }, "L R C LFE Ls Rs" },
    { "6.1",
      { R::mp030, R::mm030, R::mp000, R::unused, R::mp180, R::mp110, R::mm110 },
      { 0, 1, 2, 3, 8, 9, 10 },
      "L R C LFE Cs Ls Rs" },
    { "7.0",
      { R::mp030, R::mm030, R::mp000, R::mp135, R::mm135, R::mp090, R::mm090 },
      { 0, 1, 2, 4, 5, 9, 10 },
      "L R C Lrs Rrs Lss Rss" },
    { "7.1",
      { R::mp030, R::mm030, R::mp000, R::unused, R::mp135, R::mm135, R::mp090, R::mm090 },
      { 0, 1, 2, 3, 4, 5, 9, 10 },
      "L R C LFE Lrs Rrs Lss Rss" },
    { "5.1.2",
      { R::mp030, R::mm030, R::mp000, R::unused, R::mp110, R::mm110, R::up030, R::um030 },
      { 0, 1, 2, 3, 4, 5, 12, 14 },
      "L R C LFE Ls Rs Ltf Rtf" },
    { "5.1.4",
      { R::mp030, R::mm030, R::mp000, R::unused, R::mp110, R::mm110, R::up030, R::um030, R::up110, R::um110 },
      { 0, 1, 2, 3, 4, 5, 12, 14, 15, 17 },
      "L R C LFE Ls Rs Ltf Rtf Ltb Rtb" },
    { "7.1.2",
      { R::mp030, R::mm030, R::mp000, R::unused, R::mp135, R::mm135, R::mp090, R::mm090, R::up045, R::um045 },
      { 0, 1, 2, 3, 4, 5, 9, 10, 12, 14 },
      "L R C LFE Lrs Rrs Lss Rss Ltf Rtf" },
    { "7.1.4",
      { R::mp030, R::mm030, R::mp000, R::unused, R::mp135, R::mm135, R::mp090, R::mm090, R::up045, R::um045, R::up135,
        R::um135 },
      { 0, 1, 2, 3, 4, 5, 9, 10, 12, 14, 15, 17 },
      "L R C LFE Lrs Rrs Lss Rss Ltf Rtf Ltb Rtb" },
    { "22.2",
      { R::mp060, R::mm060, R::mp000,  R::unused, R::mp135, R::mm135, R::mp030, R::mm030,
        R::mp180, R::mp090, R::mm090,  R::tp000,  R::up045, R::up000, R::um045, R::up135,
        R::up180, R::um135, R::unused, R::up090,  R::um090, R::bp000, R::bp045, R::bm045 },
      {}, // its second LFE has no bit in a WAV mask
      "FL FR FC LFE1 BL BR FLc FRc BC SiL SiR TpC TpFL TpFC TpFR TpBL TpBC TpBR LFE2 TpSiL TpSiR BtFC BtFL BtFR" },
};

// Each channel its own noise at its own level, with a pause of its own, so
// that the channels' powers differ throughout and the loudness range has
// something to measure.
juce::AudioBuffer<float> layoutProgramme (int numChannels)
{
    const auto seconds = 12.0;
    juce::AudioBuffer<float> programme (numChannels, static_cast<int> (testRate * seconds));
    // The two halves of the pause come off the two noises, so a channel lasts 12 s whatever its
    // pause: channel 4 has 3 s of noise, 2 s of silence and 7 s of noise.
    for (int c = 0; c < numChannels; ++c)
    {
        // Runs from 1.0 s to 2.0 s in quarter seconds and repeats every five channels; channels 0
        // and 5 share a pause but still differ in level.
        const auto pause = 1.0 + 0.25 * (c % 5);
        // Channel 0 plays at -18 and then -26, channel 11 at -34.5 and then -33.7. The third
        // argument is 11 and 12 for channel 0, 13 and 14 for channel 1, so no two noises of the
        // programme share one.
        const auto channel = ProgrammeBuilder (testRate, 1)
                                 .noise (4.0 - pause / 2, -18.0 - 1.5 * c, 11 + 2 * c, false, 4000.0 + 700.0 * c)
                                 .silence (pause)
                                 .noise (8.0 - pause / 2, -26.0 - 0.7 * c, 12 + 2 * c, false, 12000.0)
                                 .build();
        // The sections' lengths may round to a sample count other than the buffer's; the smaller
        // of the two keeps the copy inside both.
        programme.copyFrom (c, 0, channel, 0, 0, std::min (channel.getNumSamples(), programme.getNumSamples()));
    }
    return programme;
}

// JUCE's channel types are the WAV mask's bit numbers plus one.
juce::AudioChannelSet maskedChannels (const std::vector<int>& bits)
{
    juce::AudioChannelSet set;
    // Bit 0 becomes type 1, left, and bit 3 becomes type 4, the LFE. The order of adding is lost,
    // as the set lists its channels by ascending type.
    for (const auto bit : bits)
        set.addChannel (static_cast<juce::AudioChannelSet::ChannelType> (bit + 1));
    return set;
}

// Holds the comparison both suites share; the tests differ in how the file tells its layout and in
// the arguments they pass.
class Layout : public ::testing::TestWithParam<LayoutCase>
{
protected:
    // Returns void because the ASSERT macros need it. A failed one leaves this function but not
    // the test that called it, so the tests call it last.
    void expectReference (const juce::File& file, const std::vector<std::string>& extraArguments)
    {
        const auto& c = GetParam();
        std::vector<std::string> arguments{ "--json" };
        arguments.insert (arguments.end(), extraArguments.begin(), extraArguments.end());
        arguments.push_back (file.getFullPathName().toStdString());
        const auto outcome = runMeterBinary (arguments);
        ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
        // A single file is passed, so its readings are the first entry. Parsing waits for the exit
        // code check, which shows the program's own error text if it failed.
        const auto json = juce::JSON::parse (juce::String (outcome.out))["files"][0];

        // The samples are read back from the file, so both meters measure what the file format
        // kept of them. The 480 is the step in samples between readings, 10 ms at 48 kHz.
        const auto reference = measureWithLibebur128 (readAudioFile (file), testRate, 480, c.positions);
        EXPECT_EQ (json["layout"].toString(), juce::String (c.name));
        EXPECT_NEAR (static_cast<double> (json["integratedLufs"]), reference.integratedLufs, 0.02);
        EXPECT_NEAR (static_cast<double> (json["maxMomentaryLufs"]), reference.maxMomentaryLufs, 0.02);
        EXPECT_NEAR (static_cast<double> (json["maxShortTermLufs"]), reference.maxShortTermLufs, 0.02);
        EXPECT_NEAR (static_cast<double> (json["loudnessRangeLu"]), reference.loudnessRangeLu, 0.1);
        EXPECT_NEAR (static_cast<double> (json["maxTruePeakDbtp"]), reference.truePeakDbtp, 0.2);

        // If "speakers" is missing or no array, the list stays empty and the comparison with the
        // labels fails, with no null pointer followed.
        juce::StringArray speakers;
        if (const auto* labels = json["speakers"].getArray())
            for (const auto& label : *labels)
                speakers.add (label.toString());
        EXPECT_EQ (speakers.joinIntoString (" "), juce::String (c.labels));

        // The peaks catch what the loudness cannot: swapping left and right leaves the weighted
        // sum as it was, but the channels' levels differ, so their peaks would change places.
        const auto* peaks = json["truePeakPerChannelDbtp"].getArray();
        ASSERT_NE (peaks, nullptr);
        // Asserted rather than expected, because the loop indexes both lists by the same channel
        // number.
        ASSERT_EQ (peaks->size(), static_cast<int> (reference.channelTruePeakDbtp.size()));
        for (int ch = 0; ch < peaks->size(); ++ch)
            EXPECT_NEAR (static_cast<double> ((*peaks)[ch]), reference.channelTruePeakDbtp[static_cast<size_t> (ch)],
                         0.2)
                << "channel " << ch;
    }

    TemporaryFolder folder;
};

// A suite of its own, since GoogleTest runs a suite's tests for each value it is instantiated
// with, and this one must skip layouts without a mask.
class MaskedLayout : public Layout
{
};

// No --layout is given, so the layout's name, weights and labels have to come from the file's mask
// alone.
TEST_P (MaskedLayout, MatchesLibebur128)
{
    const auto& c = GetParam();
    const auto file =
        writeWavWithChannels (folder.path(), "masked", layoutProgramme (static_cast<int> (c.positions.size())),
                              testRate, maskedChannels (c.maskBits));
    ASSERT_TRUE (file.existsAsFile());
    expectReference (file, {});
}

// Discrete channels name no loudspeakers, so only the option can place them. This also covers
// 22.2, which the masked suite leaves out.
TEST_P (Layout, UnlabelledWithTheLayoutOptionMatchesLibebur128)
{
    const auto& c = GetParam();
    const auto channels = static_cast<int> (c.positions.size());
    const auto file = writeWavWithChannels (folder.path(), "unlabelled", layoutProgramme (channels), testRate,
                                            juce::AudioChannelSet::discreteChannels (channels));
    ASSERT_TRUE (file.existsAsFile());
    expectReference (file, { "--layout", c.name });
}

// Test names may not contain dots: "7.1.4" becomes "Layout7_1_4".
std::string layoutTestName (const ::testing::TestParamInfo<LayoutCase>& testInfo)
{
    return ("Layout" + juce::String (testInfo.param.name).replaceCharacter ('.', '_')).toStdString();
}

// The masked files run only where a mask can name the layout.
std::vector<LayoutCase> maskableLayoutCases()
{
    // Of the thirteen rows this drops 22.2, whose mask list is empty; a row added without mask
    // bits drops out by itself.
    std::vector<LayoutCase> cases;
    std::copy_if (std::begin (layoutCases), std::end (layoutCases), std::back_inserter (cases),
                  [] (const LayoutCase& c) { return !c.maskBits.empty(); });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (NamedLayouts, Layout, ::testing::ValuesIn (layoutCases), layoutTestName);
INSTANTIATE_TEST_SUITE_P (NamedLayouts, MaskedLayout, ::testing::ValuesIn (maskableLayoutCases()), layoutTestName);

// The bext chunk and the album take any layout: a 7.1.4 bed's loudness
// written and checked, and an album of it and a stereo mix gated over both,
// each with its own loudspeakers, as libebur128 gates several meters.
TEST (LayoutWriting, BextAndAlbumForASevenOneFourBed)
{
    TemporaryFolder folder;
    // Counted from the end of the table; the assertion below stops the test if a new row has moved
    // 7.1.4 away.
    const auto& bed = layoutCases[std::size (layoutCases) - 2];
    ASSERT_STREQ (bed.name, "7.1.4");
    // The 12 must equal the bed's number of positions and mask bits.
    const auto bedAudio = layoutProgramme (12);
    const auto bedFile = writeWavWithChannels (folder.path(), "bed", bedAudio, testRate, maskedChannels (bed.maskBits));
    const auto stereoAudio = ProgrammeBuilder (testRate, 2).noise (5.0, -30.0, 77).build();
    const auto stereoFile = writeAudioFile (folder.path(), "stereo", stereoAudio, testRate, FileFormat::wav);

    // The order counts: the check reads the chunk that this run has put into the bed file, and the
    // album is then measured from that same file.
    const auto written = runMeterBinary ({ "--write-bext", bedFile.getFullPathName().toStdString() });
    ASSERT_EQ (written.exitCode, 0) << written.err;
    const auto checked = runMeterBinary ({ "--check-bext", bedFile.getFullPathName().toStdString() });
    EXPECT_EQ (checked.exitCode, 0) << checked.out << checked.err;

    const auto album = runMeterBinary (
        { "--album", "--json", bedFile.getFullPathName().toStdString(), stereoFile.getFullPathName().toStdString() });
    ASSERT_EQ (album.exitCode, 0) << album.err;
    // One reference meter per file, as the channel counts differ. Both must outlive the combined
    // call, which takes pointers to them and gates over the two together instead of averaging two
    // finished readings.
    ReferenceMeter bedMeter (testRate, 12, bed.positions);
    bedMeter.add (bedAudio, 0, bedAudio.getNumSamples());
    ReferenceMeter stereoMeter (testRate, 2);
    stereoMeter.add (stereoAudio, 0, stereoAudio.getNumSamples());
    EXPECT_NEAR (static_cast<double> (juce::JSON::parse (juce::String (album.out))["album"]["integratedLufs"]),
                 ReferenceMeter::integratedLufsOfAll ({ &bedMeter, &stereoMeter }), 0.02);
}

// EBU Tech 3341 case 6: 1 kHz for 20 s, L and R at -28 dBFS, C at -24, Ls
// and Rs at -30: -23.0 LUFS.
TEST (LayoutConformance, Tech3341FivePointZero)
{
    TemporaryFolder folder;
    // In the order L, R, C, Ls, Rs, which is also that of create5point0. Its surrounds are mask
    // bits 4 and 5, where the table's 5.0 row uses 9 and 10, so both masks have to read as 5.0.
    const std::vector<double> levels{ -28.0, -28.0, -24.0, -30.0, -30.0 };
    juce::AudioBuffer<float> programme (5, static_cast<int> (testRate * 20));
    for (int c = 0; c < 5; ++c)
    {
        // The level is the sine's peak. The powers add up to 2 x 0.00158 + 0.00398 + 2 x 1.41 x
        // 0.001 = 0.00997, or -20.01 dB; less 3.01 dB for a sine that is -23.02 LUFS. With
        // surrounds weighted 1 it would be -23.4 and fail.
        const auto gain = std::pow (10.0, levels[static_cast<size_t> (c)] / 20.0);
        for (int i = 0; i < programme.getNumSamples(); ++i)
            programme.setSample (c, i, static_cast<float> (gain * std::sin (2.0 * M_PI * 1000.0 * i / testRate)));
    }
    const auto file =
        writeWavWithChannels (folder.path(), "case6", programme, testRate, juce::AudioChannelSet::create5point0());
    const auto outcome = runMeterBinary ({ "--json", file.getFullPathName().toStdString() });
    ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
    const auto json = juce::JSON::parse (juce::String (outcome.out))["files"][0];
    EXPECT_EQ (json["layout"].toString(), "5.0");
    EXPECT_NEAR (static_cast<double> (json["integratedLufs"]), -23.0, 0.1);
}

// A mono file: dual mono by default (+3.01 dB), one channel with --mono single,
// each as libebur128 measures it.
TEST (MonoMeasure, DualByDefaultSingleOnRequest)
{
    TemporaryFolder folder;
    const auto programme =
        ProgrammeBuilder (testRate, 1).noise (3.0, -20.0, 5).silence (1.0).noise (6.0, -30.0, 6).build();
    const auto file = writeAudioFile (folder.path(), "mono", programme, testRate, FileFormat::wav);
    // Takes its arguments by value so that it can append the file. It returns a string, which
    // rules out ASSERT, so after a failed run the output is still handed on.
    const auto measure = [&file] (std::vector<std::string> arguments)
    {
        arguments.push_back (file.getFullPathName().toStdString());
        const auto outcome = runMeterBinary (arguments);
        EXPECT_EQ (outcome.exitCode, 0) << outcome.err;
        return outcome.out;
    };

    const auto dual = juce::JSON::parse (juce::String (measure ({ "--json" })))["files"][0];
    const auto single = juce::JSON::parse (juce::String (measure ({ "--json", "--mono", "single" })))["files"][0];
    const auto dualReference = measureWithLibebur128 (programme, testRate, 480);
    // A single centre position makes libebur128 count the channel once.
    const auto singleReference = measureWithLibebur128 (programme, testRate, 480, { R::mp000 });

    EXPECT_EQ (dual["mono"].toString(), "dual");
    EXPECT_EQ (single["mono"].toString(), "single");
    EXPECT_NEAR (static_cast<double> (dual["integratedLufs"]), dualReference.integratedLufs, 0.02);
    EXPECT_NEAR (static_cast<double> (single["integratedLufs"]), singleReference.integratedLufs, 0.02);
    // Compares the two runs directly, at a tighter tolerance than either has against the
    // reference. Both noises lie far above the absolute gate and the relative gate moves with the
    // level, so the same blocks count in both.
    EXPECT_NEAR (static_cast<double> (dual["integratedLufs"]) - static_cast<double> (single["integratedLufs"]),
                 10.0 * std::log10 (2.0), 0.01);
    EXPECT_THAT (measure ({ "--mono", "single" }), HasSubstr ("WAV, 48000 Hz, mono (single channel), "));

    // The gain written follows from it, and the written section says so.
    const auto flac = writeAudioFile (folder.path(), "mono", programme, testRate, FileFormat::flac);
    const auto tagged = runMeterBinary (
        { "--tag", "replaygain", "--dry-run", "--mono", "single", flac.getFullPathName().toStdString() });
    EXPECT_EQ (tagged.exitCode, 0) << tagged.err;
    EXPECT_THAT (tagged.out, HasSubstr ("mono.flac: FLAC tags (mono measured as one channel)\n"));
}

// What cannot be measured says why, and names --layout where it would help.
struct LayoutErrorCase
{
    const char* name;
    int channels;
    std::vector<std::string> arguments;
    const char* message;
};

void PrintTo (const LayoutErrorCase& c, std::ostream* os) { *os << c.name; }

// The suggestions follow from the channel counts, LFE included: twelve fits 7.1.4 alone, ten fits
// both 5.1.4 and 7.1.2, and six fits 5.1.
const LayoutErrorCase layoutErrorCases[] = {
    { "TwelveUnlabelledChannels",
      12,
      {},
      "has 12 channels that name no loudspeakers and have no usual order; name "
      "their layout with --layout 7.1.4\n" },
    { "TenUnlabelledChannels",
      10,
      {},
      "has 10 channels that name no loudspeakers and have no usual order; name their "
      "layout with --layout 5.1.4 or 7.1.2\n" },
    { "LayoutOfAnotherCount", 6, { "--layout", "7.1" }, "has 6 channels, but --layout 7.1 has 8; use --layout 5.1\n" },
};

class LayoutError : public ::testing::TestWithParam<LayoutErrorCase>
{
};

TEST_P (LayoutError, ExitsWith2AndSaysWhy)
{
    const auto& c = GetParam();
    TemporaryFolder folder;
    juce::AudioBuffer<float> audio (c.channels, 4800);
    // A new AudioBuffer is not zeroed. Silence will do, since the expected message is about the
    // channel count and not the sound.
    audio.clear();
    const auto file = writeWavWithChannels (folder.path(), "unlabelled", audio, testRate,
                                            juce::AudioChannelSet::discreteChannels (c.channels));
    auto arguments = c.arguments;
    arguments.push_back (file.getFullPathName().toStdString());
    const auto outcome = runMeterBinary (arguments);
    EXPECT_EQ (outcome.exitCode, 2);
    EXPECT_THAT (outcome.err, HasSubstr ("unlabelled.wav: " + std::string (c.message)));
}

INSTANTIATE_TEST_SUITE_P (Files, LayoutError, ::testing::ValuesIn (layoutErrorCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Exit code 2 is also what LayoutError expects for a file that cannot be measured, so the text is
// what tells the cases apart. Just the start of the list of known layouts is matched, leaving room
// for more names.
TEST (LayoutOption, AnUnknownNameIsBadUsage)
{
    const auto outcome = runMeterBinary ({ "--layout", "9.1.6", "--demo" });
    EXPECT_EQ (outcome.exitCode, 2);
    EXPECT_THAT (outcome.err, HasSubstr ("unknown channel layout '9.1.6'; known: mono, stereo, 3.0, quad"));
    const auto mono = runMeterBinary ({ "--mono", "both", "--demo" });
    EXPECT_EQ (mono.exitCode, 2);
    EXPECT_THAT (mono.err, HasSubstr ("--mono takes dual"));
}

} // namespace
} // namespace vorlund::analyzer
