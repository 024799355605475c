#pragma once

#include "engine/MeterSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The three scripts the editor evaluates in the page. They call functions on
// the page's bridge object window.HV and do nothing while it does not exist.
namespace vorlund::bridge
{

// Gives window.HV its sending functions and product token, sends the warm-up
// event and installs the embedding style once per page load.
juce::String wiringScript();

// One tick's readings, in the order the meter script carries them.
struct MeterReadings
{
    double rmsLeft = 0.0;
    double peakLeft = 0.0;
    double rmsRight = 0.0;
    double peakRight = 0.0;
    double correlation = 0.0;
    double momentaryLufs = 0.0;
    double shortTermLufs = 0.0;
    double integratedLufs = 0.0;
    double truePeak = 0.0;
    double truePeakHold = 0.0;
    long long overCount = 0;
};

MeterReadings readMeters (const MeterSnapshot& meters);

juce::String meterScript (const MeterReadings& readings);

// Every parameter's current value as HV.setParam calls.
juce::String parameterScript (const juce::AudioProcessorValueTreeState& parameters);

// The integer a choice name starts with: optional white space and sign, then
// digits up to the first other character; 0 when there are no digits.
long long leadingInteger (const juce::String& text);

} // namespace vorlund::bridge
