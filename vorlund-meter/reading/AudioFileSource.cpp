#include "reading/AudioFileSource.h"

#include "reading/FlacEndCheck.h"
#include "reading/ShortReadWatch.h"

#include <cmath>

namespace vorlund::analyzer
{

namespace
{
// Registered in the constructor, so that the static below is set up once
// under the guard of its initialisation: files are opened on several threads.
struct SupportedFormats : juce::AudioFormatManager
{
    SupportedFormats()
    {
        registerFormat (new juce::WavAudioFormat(), true);
        registerFormat (new juce::AiffAudioFormat(), false);
        registerFormat (new juce::FlacAudioFormat(), false);
    }
};

juce::AudioFormatManager& supportedFormats()
{
    static SupportedFormats formats;
    return formats;
}

juce::String describeLength (juce::int64 frames, double sampleRate)
{
    return juce::String (frames) + " samples (" + juce::String (static_cast<double> (frames) / sampleRate, 3) + " s)";
}

bool isFlac (const juce::AudioFormatReader& reader) { return reader.getFormatName() == "FLAC file"; }
} // namespace

AudioFileSource::AudioFileSource (std::unique_ptr<juce::AudioFormatReader> formatReader, ShortReadWatch* readWatch)
    : reader (std::move (formatReader)), watch (readWatch)
{
}

AudioFileSource::~AudioFileSource() = default;

std::unique_ptr<AudioFileSource> AudioFileSource::open (const juce::File& file, juce::String& whyNot)
{
    if (file.isDirectory())
    {
        whyNot = "is a folder, not an audio file";
        return nullptr;
    }
    if (!file.existsAsFile())
    {
        whyNot = "no such file";
        return nullptr;
    }
    if (file.getSize() == 0)
    {
        whyNot = "empty file (0 bytes)";
        return nullptr;
    }

    auto fileStream = std::make_unique<juce::FileInputStream> (file);
    if (fileStream->failedToOpen())
    {
        whyNot = "cannot be opened: " + fileStream->getStatus().getErrorMessage();
        return nullptr;
    }

    auto watchOwner = std::make_unique<ShortReadWatch> (
        std::make_unique<juce::BufferedInputStream> (fileStream.release(), 1 << 16, true));
    auto* watch = watchOwner.get();
    std::unique_ptr<juce::AudioFormatReader> reader (supportedFormats().createReaderFor (std::move (watchOwner)));
    if (reader == nullptr)
    {
        whyNot = "not a WAV, AIFF or FLAC file";
        return nullptr;
    }

    std::optional<SurroundLayout> surround;
    if (reader->numChannels > 2)
    {
        // AIFF orders five and six channels its own way; WAV and FLAC share
        // the usual one, and a WAV file may name its speakers in a mask.
        const auto format = reader->getFormatName();
        const auto channels = static_cast<int> (reader->numChannels);
        if (format == "AIFF file" && (channels == 5 || channels == 6))
        {
            whyNot = "has " + juce::String (channels)
                     + " channels; 5.0 and 5.1 can be measured from WAV and FLAC files only";
            return nullptr;
        }
        const auto mask =
            format == "WAV file"
                ? static_cast<std::uint32_t> (reader->metadataValues.getValue ("ChannelMask", "0").getLargeIntValue())
                : 0u;
        surround = surroundLayoutFor (channels, mask, whyNot);
        if (!surround.has_value())
            return nullptr;
    }
    else if (reader->numChannels < 1)
    {
        whyNot = "has no channels";
        return nullptr;
    }
    if (!(reader->sampleRate >= lowestSampleRate && reader->sampleRate <= highestSampleRate))
    {
        const auto rate = reader->sampleRate;
        const auto rateText =
            std::floor (rate) < rate ? juce::String (rate, 2) : juce::String (juce::roundToInt (rate));
        whyNot = "unsupported sample rate of " + rateText + " Hz (8000 to 768000 Hz can be measured)";
        return nullptr;
    }
    if (reader->lengthInSamples <= 0)
    {
        whyNot = "contains no audio (0 samples)";
        return nullptr;
    }

    const bool flac = isFlac (*reader);
    std::unique_ptr<AudioFileSource> source (new AudioFileSource (std::move (reader), flac ? nullptr : watch));
    source->surround = std::move (surround);

    if (flac)
    {
        // The FLAC decoder reads ahead and meets the end of the file as a
        // matter of course, so short reads say nothing there.
        const auto end = checkFlacEnd (file);
        if (end == FlacEnd::truncated)
        {
            whyNot = source->truncationReason();
            return nullptr;
        }
        if (end == FlacEnd::unreadable)
        {
            whyNot = "damaged FLAC stream";
            return nullptr;
        }
        return source;
    }

    // From here on every short read means missing audio data.
    watch->arm();
    juce::AudioBuffer<float> lastFrame (source->numChannels(), 1);
    if (!source->read (lastFrame, source->numFrames() - 1, 1))
    {
        whyNot = source->truncationReason();
        return nullptr;
    }
    return source;
}

double AudioFileSource::sampleRate() const noexcept { return reader->sampleRate; }

int AudioFileSource::numChannels() const noexcept { return static_cast<int> (reader->numChannels); }

juce::int64 AudioFileSource::numFrames() const noexcept { return reader->lengthInSamples; }

juce::String AudioFileSource::formatName() const
{
    const auto name = reader->getFormatName();
    return name.endsWith (" file") ? name.dropLastCharacters (5) : name;
}

bool AudioFileSource::read (juce::AudioBuffer<float>& dest, juce::int64 startFrame, int frames)
{
    const bool readOk = reader->read (&dest, 0, frames, startFrame, true, true);
    return readOk && (watch == nullptr || !watch->sawShortRead());
}

juce::String AudioFileSource::truncationReason() const
{
    return "truncated: its header announces " + describeLength (numFrames(), sampleRate())
           + " but the audio data ends early";
}

} // namespace vorlund::analyzer
