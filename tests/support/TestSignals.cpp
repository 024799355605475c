#include "TestSignals.h"

#include "ButterworthLowPass.h"
#include "SignalGenerators.h"

#include <cmath>
#include <stdexcept>
#include <stdlib.h>

namespace vorlund::test
{

namespace
{
constexpr double twoPi = 6.283185307179586;
} // namespace

void fillBlock (juce::AudioBuffer<float>& block, const Signal& signal, std::int64_t start, int length)
{
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* samples = block.getWritePointer (channel);
        for (int i = 0; i < length; ++i)
            samples[i] = signal (channel, start + i);
    }
}

ProgrammeBuilder::ProgrammeBuilder (double sampleRate, int numChannels)
    : rate (sampleRate), channels (numChannels), audio (numChannels, 0)
{
}

int ProgrammeBuilder::framesFor (double seconds) const { return static_cast<int> (std::lround (seconds * rate)); }

float* ProgrammeBuilder::grow (int channel, int frames)
{
    if (channel == 0)
    {
        audio.setSize (channels, length + frames, true, true);
        length += frames;
    }
    return audio.getWritePointer (channel, length - frames);
}

ProgrammeBuilder& ProgrammeBuilder::sine (double seconds, double peakDbfs, double frequency, double phaseDegrees)
{
    const int frames = framesFor (seconds);
    const double amplitude = dbToGain (peakDbfs);
    const double phase = phaseDegrees * twoPi / 360.0;
    for (int c = 0; c < channels; ++c)
    {
        float* out = grow (c, frames);
        for (int i = 0; i < frames; ++i)
            out[i] = static_cast<float> (amplitude * std::sin (twoPi * frequency * i / rate + phase));
    }
    return *this;
}

ProgrammeBuilder& ProgrammeBuilder::noise (double seconds, double rmsDbfs, std::int64_t seed, bool correlated,
                                           double lowpassHz)
{
    const int frames = framesFor (seconds);
    const double gain = dbToGain (rmsDbfs);
    for (int c = 0; c < channels; ++c)
    {
        juce::Random random (correlated ? seed : seed + 7919 * c);
        ButterworthLowPass filter (lowpassHz > 0.0 ? lowpassHz : 1.0, rate);
        std::vector<double> samples (static_cast<size_t> (frames));
        double sumOfSquares = 0.0;
        for (auto& sample : samples)
        {
            // A sum of uniforms: close enough to Gaussian, bounded.
            double x = 0.0;
            for (int k = 0; k < 4; ++k)
                x += random.nextDouble() - 0.5;
            sample = lowpassHz > 0.0 ? filter.process (x) : x;
            sumOfSquares += sample * sample;
        }
        const double scale = frames > 0 ? gain / std::sqrt (sumOfSquares / frames) : 0.0;
        float* out = grow (c, frames);
        for (int i = 0; i < frames; ++i)
            out[i] = static_cast<float> (samples[static_cast<size_t> (i)] * scale);
    }
    return *this;
}

ProgrammeBuilder& ProgrammeBuilder::wideSine (double seconds, double leftPeakDbfs, double rightPeakDbfs,
                                              double frequency)
{
    const int frames = framesFor (seconds);
    for (int c = 0; c < channels; ++c)
    {
        const double amplitude = c == 0 ? dbToGain (leftPeakDbfs) : -dbToGain (rightPeakDbfs);
        float* out = grow (c, frames);
        for (int i = 0; i < frames; ++i)
            out[i] = static_cast<float> (amplitude * std::sin (twoPi * frequency * i / rate));
    }
    return *this;
}

ProgrammeBuilder& ProgrammeBuilder::silence (double seconds)
{
    const int frames = framesFor (seconds);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::clear (grow (c, frames), frames);
    return *this;
}

juce::AudioBuffer<float> ProgrammeBuilder::build() const { return audio; }

const char* extensionFor (FileFormat format)
{
    switch (format)
    {
        case FileFormat::wav:
            return ".wav";
        case FileFormat::aiff:
            return ".aiff";
        case FileFormat::flac:
            return ".flac";
    }
    return "";
}

juce::File writeAudioFile (const juce::File& folder, const juce::String& baseName,
                           const juce::AudioBuffer<float>& audio, double sampleRate, FileFormat format,
                           bool floatingPoint)
{
    std::unique_ptr<juce::AudioFormat> audioFormat;
    switch (format)
    {
        case FileFormat::wav:
            audioFormat = std::make_unique<juce::WavAudioFormat>();
            break;
        case FileFormat::aiff:
            audioFormat = std::make_unique<juce::AiffAudioFormat>();
            break;
        case FileFormat::flac:
            audioFormat = std::make_unique<juce::FlacAudioFormat>();
            break;
    }

    const auto file = folder.getChildFile (baseName + extensionFor (format));
    file.deleteFile();
    auto stream = file.createOutputStream();
    jassert (stream != nullptr);
    const int bits = floatingPoint && format == FileFormat::wav ? 32 : 24;
    std::unique_ptr<juce::AudioFormatWriter> writer (audioFormat->createWriterFor (
        stream.get(), sampleRate, static_cast<unsigned> (audio.getNumChannels()), bits, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release(); // the writer owns it now
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

juce::File writeWavWithChannels (const juce::File& folder, const juce::String& baseName,
                                 const juce::AudioBuffer<float>& audio, double sampleRate,
                                 const juce::AudioChannelSet& channels)
{
    const auto file = folder.getChildFile (baseName + ".wav");
    file.deleteFile();
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, channels, 24, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release(); // the writer owns it now
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

juce::AudioBuffer<float> readAudioFile (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

// mkdtemp picks the name and creates the folder in one step: test processes
// running side by side (ctest -j, several checkouts) never share a folder.
TemporaryFolder::TemporaryFolder()
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("vorlund-tests-XXXXXX")
                       .getFullPathName()
                       .toStdString();
    if (mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("cannot create a temporary folder");
    folder = juce::File (pattern);
}

TemporaryFolder::~TemporaryFolder() { folder.deleteRecursively(); }

} // namespace vorlund::test
