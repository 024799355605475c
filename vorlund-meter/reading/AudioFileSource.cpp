#include "reading/AudioFileSource.h"

#include "reading/SampleRateRange.h"
#include "reading/SecondsText.h"
#include "reading/ShortReadWatch.h"
#include "reading/WavPlaceholderSizes.h"

#include <algorithm>
#include <cstring>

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
    }
};

juce::AudioFormatManager& supportedFormats()
{
    static SupportedFormats formats;
    return formats;
}

juce::String describeLength (juce::int64 frames, double sampleRate)
{
    return juce::String (frames) + " samples (" + secondsText (frames, sampleRate) + ")";
}

// JUCE's WAV and AIFF readers copy whole 8, 16, 24 and 32-bit samples only.
// Another size comes out as silence, or, with a frame larger than their
// buffer, never comes out at all. FFmpeg reads 12 and 20-bit samples in
// their containers and names the sizes it cannot read.
bool juceCopiesSamplesOf (const juce::AudioFormatReader& reader)
{
    const auto bits = reader.bitsPerSample;
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The chunk IDs these formats begin with.
bool startsLikeWavOrAiff (juce::InputStream& stream)
{
    unsigned char start[4] = {};
    const auto got = stream.read (start, sizeof (start));
    stream.setPosition (0);
    const auto is = [&start] (const char* id) { return std::memcmp (start, id, 4) == 0; };
    return got == 4 && (is ("RIFF") || is ("RF64") || is ("BW64") || is ("FORM"));
}

// WAV keeps the usual order of a channel count and may name its loudspeakers
// in a channel mask; AIFF orders its channels its own way.
ChannelLabels labelsOf (const juce::AudioFormatReader& reader)
{
    ChannelLabels labels;
    const auto format = reader.getFormatName();
    if (format == "AIFF file")
    {
        labels.source = "an AIFF file";
        labels.usualOrder = false;
        return labels;
    }
    if (format != "WAV file")
        return labels;

    // 0x80000000 is WAVE_FORMAT_EXTENSIBLE's "any order", which says nothing.
    const auto mask =
        static_cast<std::uint32_t> (reader.metadataValues.getValue ("ChannelMask", "0").getLargeIntValue());
    if (mask == 0 || mask == 0x80000000u)
        return labels;
    labels.source = "WAV channel mask 0x" + juce::String::toHexString (static_cast<juce::int64> (mask));
    for (int bit = 0; bit < 32; ++bit)
        if ((mask & (1u << bit)) != 0)
        {
            // Bits above 17 name no loudspeaker.
            if (const auto speaker = bit <= 17 ? speakerNumbered (bit) : std::nullopt)
                labels.speakers.push_back (*speaker);
            else
                labels.unknownSpeaker = true;
        }
    return labels;
}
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

    if (!startsLikeWavOrAiff (*fileStream))
    {
        whyNot = {}; // none of these formats: another reader may know it
        return nullptr;
    }

    // A WAV file whose writer could not go back and set its sizes is read
    // as if it had, to the end of the file.
    const auto placeholderSizes = [&fileStream]
    {
        juce::BufferedInputStream buffered (fileStream.get(), 1 << 16, false); // many small chunks, few reads
        return findWavPlaceholderSizes (buffered);
    }();
    fileStream->setPosition (0);
    std::unique_ptr<juce::InputStream> sized = std::move (fileStream);
    if (placeholderSizes.has_value())
        sized = withSizesSet (std::move (sized), *placeholderSizes);

    auto watchOwner =
        std::make_unique<ShortReadWatch> (std::make_unique<juce::BufferedInputStream> (sized.release(), 1 << 16, true));
    auto* watch = watchOwner.get();
    std::unique_ptr<juce::AudioFormatReader> reader (supportedFormats().createReaderFor (std::move (watchOwner)));
    if (reader == nullptr || !juceCopiesSamplesOf (*reader))
    {
        whyNot = {}; // none of these formats: another reader may know it
        return nullptr;
    }

    if (reader->numChannels < 1)
    {
        whyNot = "has no channels";
        return nullptr;
    }
    if (whyNot = sampleRateProblem (reader->sampleRate); whyNot.isNotEmpty())
        return nullptr;
    if (reader->lengthInSamples <= 0)
    {
        whyNot = "contains no audio (0 samples)";
        return nullptr;
    }

    if (placeholderSizes.has_value() && placeholderSizes->endsInAFrame)
    {
        whyNot = "truncated: the audio data ends in the middle of a frame, after "
                 + secondsText (placeholderSizes->wholeFrames, reader->sampleRate);
        return nullptr;
    }

    std::unique_ptr<AudioFileSource> source (new AudioFileSource (std::move (reader), watch));
    source->labels = labelsOf (*source->reader);
    if (placeholderSizes.has_value())
        source->addNote (describePlaceholderSizes (*placeholderSizes));

    // From here on every short read means missing audio data.
    watch->arm();
    juce::AudioBuffer<float> lastFrame (source->numChannels(), 1);
    if (!source->readAt (lastFrame, source->numFrames() - 1, 1))
    {
        whyNot = source->failureReason();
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

bool AudioFileSource::readAt (juce::AudioBuffer<float>& dest, juce::int64 startFrame, int frames)
{
    const bool readOk = reader->read (&dest, 0, frames, startFrame, true, true);
    return readOk && !watch->sawShortRead();
}

std::optional<int> AudioFileSource::read (juce::AudioBuffer<float>& dest, int frames)
{
    const auto available = static_cast<int> (std::min<juce::int64> (frames, numFrames() - position));
    if (available > 0 && !readAt (dest, position, available))
        return std::nullopt;
    position += available;
    return available;
}

juce::String AudioFileSource::failureReason() const
{
    return "truncated: its header announces " + describeLength (numFrames(), sampleRate())
           + " but the audio data ends early";
}

} // namespace vorlund::analyzer
