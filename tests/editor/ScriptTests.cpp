#include "ParameterIds.h"
#include "PluginProcessor.h"
#include "editor/BridgeScripts.h"
#include "editor/ScriptNumbers.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace vorlund::bridge;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct NumberCase
{
    double value;
    const char* level;
    const char* correlation;
};

TEST (ScriptNumbers, PrintFixedDecimalsWithTheirSignAndFloorsForNonFiniteValues)
{
    const NumberCase cases[] = {
        { 0.0, "0.0", "0.000" },        { -0.0, "-0.0", "-0.000" },
        { -0.04, "-0.0", "-0.040" },    { -100.0, "-100.0", "-100.000" },
        { -14.25, "-14.2", "-14.250" }, // an exact tie rounds to even, like printf
        { -14.35, "-14.3", "-14.350" }, // the nearest double lies below the tie
        { 0.72, "0.7", "0.720" },       { 1.0, "1.0", "1.000" },
        { -0.99951, "-1.0", "-1.000" }, { 123456.789, "123456.8", "123456.789" },
        { 1e-9, "0.0", "0.000" },       { inf, "-100.0", "0.000" },
        { -inf, "-100.0", "0.000" },    { nan, "-100.0", "0.000" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (formatLevel (c.value), c.level) << c.value;
        EXPECT_EQ (formatCorrelation (c.value), c.correlation) << c.value;
    }
}

TEST (ScriptNumbers, PrintTheWidestDoublesWithoutExponent)
{
    const auto text = formatLevel (std::numeric_limits<double>::max());
    EXPECT_EQ (text.length(), 311); // 309 digits, ".", one decimal
    EXPECT_FALSE (text.containsAnyOf ("eE"));
    EXPECT_TRUE (
        formatLevel (-std::numeric_limits<float>::max()).startsWith ("-340282346638528859811704183484516925440"));
}

TEST (ScriptNumbers, PrintIntegersPlainly)
{
    EXPECT_EQ (formatInteger (0), "0");
    EXPECT_EQ (formatInteger (2147483647), "2147483647");
    EXPECT_EQ (formatInteger (-14), "-14");
}

TEST (ScriptNumbers, ReadTheLeadingIntegerOfAChoiceName)
{
    const std::pair<const char*, long long> cases[] = {
        { "-18", -18 }, { "-8", -8 }, { "+6", 6 },  { "  -12 dB", -12 }, { "12dB", 12 }, { "", 0 },
        { "-", 0 },     { "dB", 0 },  { "1.5", 1 }, { "- 3", 0 },        { "\t7", 7 },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (leadingInteger (text), expected) << "'" << text << "'";
}

TEST (MeterScript, CarriesEveryReadingInItsPlaceAndFormat)
{
    MeterReadings r;
    r.rmsLeft = -23.04;
    r.peakLeft = -20.0;
    r.rmsRight = -0.04;
    r.peakRight = 0.06;
    r.correlation = -0.5;
    r.momentaryLufs = -19.96;
    r.shortTermLufs = -20.04;
    r.integratedLufs = -100.0;
    r.truePeak = -3.01;
    r.truePeakHold = -200.0;
    r.overCount = 12;

    EXPECT_EQ (meterScript (r), "if(window.HV){HV.setMeter('L',-23.0,-20.0);HV.setMeter('R',-0.0,0.1);"
                                "HV.setCorr(-0.500);HV.setLufs(-20.0,-20.0,-100.0);"
                                "HV.setTruePeak(-3.0,-200.0,12);}");
}

TEST (MeterScript, NeverCarriesANonFiniteNumber)
{
    MeterReadings r;
    r.rmsLeft = -inf;
    r.peakLeft = nan;
    r.rmsRight = inf;
    r.peakRight = -inf;
    r.correlation = nan;
    r.momentaryLufs = -inf;
    r.shortTermLufs = nan;
    r.integratedLufs = inf;
    r.truePeak = -inf;
    r.truePeakHold = nan;

    EXPECT_EQ (meterScript (r), "if(window.HV){HV.setMeter('L',-100.0,-100.0);HV.setMeter('R',-100.0,-100.0);"
                                "HV.setCorr(0.000);HV.setLufs(-100.0,-100.0,-100.0);"
                                "HV.setTruePeak(-100.0,-100.0,0);}");
}

TEST (MeterScript, ReadsAFreshlyPreparedProcessorAsSilence)
{
    VorlundProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    EXPECT_EQ (meterScript (readMeters (processor.meters)),
               "if(window.HV){HV.setMeter('L',-100.0,-100.0);HV.setMeter('R',-100.0,-100.0);"
               "HV.setCorr(0.000);HV.setLufs(-100.0,-100.0,-100.0);HV.setTruePeak(-100.0,-200.0,0);}");
}

TEST (MeterScript, ReadsSilentInputAsTheFloors)
{
    VorlundProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> silence (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 200; ++block)
    {
        silence.clear();
        processor.processBlock (silence, midi);
    }

    const auto script = meterScript (readMeters (processor.meters));
    const juce::String start = "if(window.HV){HV.setMeter('L',-100.0,-100.0);HV.setMeter('R',-100.0,-100.0);"
                               "HV.setCorr(0.000);HV.setLufs(-100.0,-100.0,-100.0);HV.setTruePeak(";
    ASSERT_TRUE (script.startsWith (start)) << script;

    // The true-peak values and the over count follow as the snapshot stores them.
    const auto tail = script.fromFirstOccurrenceOf (start, false, false);
    EXPECT_EQ (tail, formatLevel (processor.meters.truePeakDb.load()) + ","
                         + formatLevel (processor.meters.truePeakHoldDb.load()) + ","
                         + juce::String (processor.meters.overCount.load()) + ");}");
}

class ParameterScriptTest : public ::testing::Test
{
protected:
    void set (const char* id, float normalised)
    {
        processor.parameters.getParameter (id)->setValueNotifyingHost (normalised);
    }

    VorlundProcessor processor;
};

TEST_F (ParameterScriptTest, CarriesTheDefaultsExactly)
{
    EXPECT_EQ (parameterScript (processor.parameters),
               "if(window.HV){HV.setParam('encoding','Stereo');HV.setParam('peak.mode','True-Peak');"
               "HV.setParam('lufs.mode','Integrated');HV.setParam('target','Streaming');HV.setParam('skin','Dark');"
               "HV.setParam('vu.ref',-14);HV.setParam('show.rms',true);HV.setParam('show.peak',true);"
               "HV.setParam('mute.0',false);HV.setParam('mute.1',false);HV.setParam('solo.0',false);"
               "HV.setParam('solo.1',false);HV.setParam('help.tooltips',false);}");
}

TEST_F (ParameterScriptTest, FollowsEveryParameterToItsBind)
{
    // Every parameter away from its default, so a bind fed from the wrong
    // parameter shows.
    set (vorlund::ids::encoding, 0.5f); // Mid/Side
    set (vorlund::ids::peakMode, 0.0f); // Sample
    set (vorlund::ids::lufsMode, 0.0f); // Momentary
    set (vorlund::ids::target, 1.0f);   // Hot
    set (vorlund::ids::skin, 1.0f);     // Light
    set (vorlund::ids::vuRef, 1.0f);    // -8
    set (vorlund::ids::showRms, 0.0f);
    set (vorlund::ids::showPeak, 1.0f);
    set (vorlund::ids::mute0, 0.0f);
    set (vorlund::ids::mute1, 1.0f);
    set (vorlund::ids::solo0, 1.0f);
    set (vorlund::ids::solo1, 0.0f);
    set (vorlund::ids::helpTooltips, 1.0f);

    EXPECT_EQ (parameterScript (processor.parameters),
               "if(window.HV){HV.setParam('encoding','Mid/Side');HV.setParam('peak.mode','Sample');"
               "HV.setParam('lufs.mode','Momentary');HV.setParam('target','Hot');HV.setParam('skin','Light');"
               "HV.setParam('vu.ref',-8);HV.setParam('show.rms',false);HV.setParam('show.peak',true);"
               "HV.setParam('mute.0',false);HV.setParam('mute.1',true);HV.setParam('solo.0',true);"
               "HV.setParam('solo.1',false);HV.setParam('help.tooltips',true);}");
}

TEST_F (ParameterScriptTest, SendsEachReferenceLevelAsABareInteger)
{
    const std::pair<float, const char*> cases[] = {
        { 0.0f, "HV.setParam('vu.ref',-18);" },
        { 1.0f / 3.0f, "HV.setParam('vu.ref',-14);" },
        { 2.0f / 3.0f, "HV.setParam('vu.ref',-12);" },
        { 1.0f, "HV.setParam('vu.ref',-8);" },
    };
    for (const auto& [normalised, call] : cases)
    {
        set (vorlund::ids::vuRef, normalised);
        EXPECT_TRUE (parameterScript (processor.parameters).contains (call)) << call;
    }
}

TEST (WiringScript, IsTheThreeStatementsExactly)
{
    EXPECT_EQ (
        wiringScript(),
        "if(window.HV){window.HV.onParam=function(b,v){window.__JUCE__.backend.emitEvent('hvparam',{bind:b,value:v});};"
        "window.HV.openURL=function(u){window.__JUCE__.backend.emitEvent('hvparam',{bind:'open.url',value:u});};"
        "window.HV.openManual=function(p){window.__JUCE__.backend.emitEvent('hvparam',{bind:'open.manual',value:true});"
        "};window.HV.productToken='vorlund';}"
        "if(window.__JUCE__&&window.__JUCE__.backend)window.__JUCE__.backend.emitEvent('hvparam',{bind:'__warmup__',"
        "value:0});"
        "if(!document.getElementById('hv-embedfix')){var st=document.createElement('style');st.id='hv-embedfix';"
        "st.textContent='html,body{margin:0!important;padding:0!important;overflow:hidden!important;background:#"
        "0E0F10!important;}::-webkit-scrollbar{width:0!important;height:0!important;display:none!important;}:focus{"
        "outline:none!important;}[data-skin]{position:fixed!important;left:0!important;top:0!important;width:100%!"
        "important;height:100%!important;margin:0!important;transform:none!important;border-radius:0!important;box-"
        "shadow:none!important;clip-path:none!important;}';(document.head||document.documentElement).appendChild(st);"
        "}");
}

TEST (Scripts, StayAscii)
{
    // Non-ASCII text breaks the Linux web view's channel to its browser process.
    VorlundProcessor processor;
    for (const auto& script :
         { wiringScript(), parameterScript (processor.parameters), meterScript (readMeters (processor.meters)) })
        for (auto p = script.getCharPointer(); !p.isEmpty(); ++p)
            ASSERT_LT (static_cast<juce::juce_wchar> (*p), 128) << script;
}

} // namespace
