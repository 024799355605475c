#pragma once

#include "SignalGenerators.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>

namespace vorlund::test
{

// Writes the signal from index `start` into the first `length` samples of
// every channel of the block.
void fillBlock (juce::AudioBuffer<float>& block, const Signal& signal, std::int64_t start, int length);

// Builds a test programme section by section. Levels are in dBFS: a sine's
// peak amplitude, noise's RMS; the same signal goes to every channel unless a
// section says otherwise.
class ProgrammeBuilder
{
public:
    ProgrammeBuilder (double sampleRate, int numChannels);

    ProgrammeBuilder& sine (double seconds, double peakDbfs, double frequency = 1000.0, double phaseDegrees = 0.0);

    // Gaussian-ish white noise, independent per channel (correlation near 0)
    // unless correlated; lowpassHz > 0 band-limits it with a 4th-order
    // Butterworth low-pass.
    ProgrammeBuilder& noise (double seconds, double rmsDbfs, std::int64_t seed, bool correlated = false,
                             double lowpassHz = 0.0);

    // A sine in the left channel and its inverse at another level in the right.
    ProgrammeBuilder& wideSine (double seconds, double leftPeakDbfs, double rightPeakDbfs, double frequency);

    ProgrammeBuilder& silence (double seconds);

    juce::AudioBuffer<float> build() const;
    double sampleRate() const noexcept { return rate; }

private:
    int framesFor (double seconds) const;
    float* grow (int channel, int frames);

    double rate;
    int channels;
    juce::AudioBuffer<float> audio;
    int length = 0;
};

enum class FileFormat
{
    wav,
    aiff,
    flac
};

const char* extensionFor (FileFormat format);

// Writes the programme as a 24-bit file (32-bit float for WAV when asked).
juce::File writeAudioFile (const juce::File& folder, const juce::String& baseName,
                           const juce::AudioBuffer<float>& audio, double sampleRate, FileFormat format,
                           bool floatingPoint = false);

// Writes the programme as a 24-bit WAV whose channel mask names the set's
// loudspeakers, or with none when the set is discrete.
juce::File writeWavWithChannels (const juce::File& folder, const juce::String& baseName,
                                 const juce::AudioBuffer<float>& audio, double sampleRate,
                                 const juce::AudioChannelSet& channels);

// The samples as the analyzer will see them after the file's quantisation.
juce::AudioBuffer<float> readAudioFile (const juce::File& file);

// A folder under the system's temporary folder, removed with its contents.
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    const juce::File& path() const noexcept { return folder; }

private:
    juce::File folder;
};

} // namespace vorlund::test
