/*
 * Joins the host's callbacks to the metering engine, the parameter tree and the saved state. The
 * host calls prepareToPlay before processBlock, and both pass the engine a fresh copy of the lane
 * controls read from the parameters. Saving and restoring go straight to the state blob functions,
 * and the editor is built on this processor.
 */
#include "PluginProcessor.h"

#include "ParameterIds.h"
#include "StateBlob.h"
#include "editor/WebUiEditor.h"

VorlundProcessor::VorlundProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMS", makeLayout())
{
}

VorlundProcessor::~VorlundProcessor() = default;

const juce::String VorlundProcessor::getName() const { return "Vorlund"; }

void VorlundProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // The channel count is 1 or 2, since isBusesLayoutSupported accepts nothing but mono and
    // stereo.
    engine.prepare (sampleRate, maximumExpectedSamplesPerBlock, getTotalNumInputChannels(), readLaneControls());
}

void VorlundProcessor::releaseResources() {}

void VorlundProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    engine.process (buffer, readLaneControls());
}

vorlund::LaneControls VorlundProcessor::readLaneControls() const noexcept
{
    // An unknown ID yields a null pointer that is dereferenced here, so every ID read below must
    // also be in makeLayout.
    const auto raw = [this] (const char* id) { return parameters.getRawParameterValue (id)->load(); };
    const auto isOn = [&raw] (const char* id) { return raw (id) > 0.5f; };

    vorlund::LaneControls controls;
    // A choice's raw value is its index as a float, so "Mono" reads as 2.0 and becomes 2.
    // Encoding's enumerators must therefore follow the order of the choice texts, and a fourth
    // text would need the limit of 2 raised.
    controls.encoding =
        static_cast<vorlund::Encoding> (juce::jlimit (0, 2, static_cast<int> (raw (vorlund::ids::encoding))));
    controls.mute[0] = isOn (vorlund::ids::mute0);
    controls.mute[1] = isOn (vorlund::ids::mute1);
    controls.solo[0] = isOn (vorlund::ids::solo0);
    controls.solo[1] = isOn (vorlund::ids::solo1);
    return controls;
}

double VorlundProcessor::getTailLengthSeconds() const { return 0.0; }
bool VorlundProcessor::acceptsMidi() const { return false; }
bool VorlundProcessor::producesMidi() const { return false; }
bool VorlundProcessor::isMidiEffect() const { return false; }

// JUCE's caller takes ownership of the editor and deletes it.
juce::AudioProcessorEditor* VorlundProcessor::createEditor() { return new WebUiEditor (*this); }
bool VorlundProcessor::hasEditor() const { return true; }

int VorlundProcessor::getNumPrograms() { return 1; }
int VorlundProcessor::getCurrentProgram() { return 0; }
void VorlundProcessor::setCurrentProgram (int) {}
const juce::String VorlundProcessor::getProgramName (int) { return {}; }
void VorlundProcessor::changeProgramName (int, const juce::String&) {}

void VorlundProcessor::getStateInformation (juce::MemoryBlock& destData) { vorlund::saveState (parameters, destData); }

void VorlundProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    vorlund::restoreState (parameters, data, sizeInBytes);
}

bool VorlundProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Sets compare by channel types, so two discrete channels are not stereo.
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    // Mono in with stereo out is refused here. A disabled main bus on both sides passes this test
    // but fails the next one.
    if (input != output)
        return false;

    return input == juce::AudioChannelSet::mono() || input == juce::AudioChannelSet::stereo();
}
