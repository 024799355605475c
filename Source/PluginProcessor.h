/*
 * Declares the processor a host creates, which owns the parameter tree, the meter values and the
 * engine built on them. The tree and the meters are public, so code that holds the processor can
 * reach them, while the engine is driven through the audio callbacks alone.
 */
#pragma once

#include "engine/MeterSnapshot.h"
#include "engine/MeteringEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The host-facing processor: buses, the 13 parameters, saved state, and the
// metering engine whose readings the editor shows.
class VorlundProcessor : public juce::AudioProcessor
{
public:
    VorlundProcessor();
    ~VorlundProcessor() override;

    // Static because the constructor calls it while the parameter tree is still being initialised.
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout();

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState parameters;
    // Must stay declared before the engine, which is constructed from it: members are built in
    // declaration order and destroyed in reverse.
    vorlund::MeterSnapshot meters;

private:
    // Collects the encoding, both mutes and both solos anew on each call.
    vorlund::LaneControls readLaneControls() const noexcept;

    vorlund::MeteringEngine engine{ meters };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlundProcessor)
};
