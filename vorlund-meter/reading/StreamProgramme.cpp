#include "reading/StreamProgramme.h"

#include "reading/SecondsText.h"

#include <algorithm>
#include <limits>

namespace vorlund::analyzer
{

namespace
{
juce::String streamName (int index) { return "0:a:" + juce::String (index); }

std::optional<int> parseIndex (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || !trimmed.containsOnly ("0123456789") || trimmed.length() > 6)
        return std::nullopt;
    return trimmed.getIntValue();
}
} // namespace

std::optional<std::vector<int>> parseStreamList (const juce::String& text)
{
    std::vector<int> indices;
    for (const auto& item : juce::StringArray::fromTokens (text, ",", ""))
    {
        const auto dash = item.indexOfChar ('-');
        const auto first = parseIndex (dash < 0 ? item : item.substring (0, dash));
        const auto last = dash < 0 ? first : parseIndex (item.substring (dash + 1));
        if (!first.has_value() || !last.has_value() || *last < *first)
            return std::nullopt;
        for (int index = *first; index <= *last; ++index)
        {
            if (std::find (indices.begin(), indices.end(), index) != indices.end())
                return std::nullopt;
            indices.push_back (index);
        }
    }
    if (indices.empty())
        return std::nullopt;
    return indices;
}

std::unique_ptr<StreamProgramme> StreamProgramme::open (const juce::File& file, const std::vector<int>& audioStreams,
                                                        juce::String& whyNot)
{
    std::unique_ptr<StreamProgramme> programme (new StreamProgramme());
    for (const auto index : audioStreams)
    {
        auto source = FfmpegSource::openFile (file, index, whyNot);
        if (source == nullptr)
            return nullptr;
        if (!programme->streams.empty()
            && juce::roundToInt (source->sampleRate()) != juce::roundToInt (programme->sampleRate()))
        {
            whyNot = "its audio streams " + streamName (audioStreams.front()) + " ("
                     + juce::String (juce::roundToInt (programme->sampleRate())) + " Hz) and " + streamName (index)
                     + " (" + juce::String (juce::roundToInt (source->sampleRate()))
                     + " Hz) differ in sample rate; one programme keeps one rate";
            return nullptr;
        }
        programme->channelCount += source->numChannels();
        programme->pieces.emplace_back (source->numChannels(), 0);
        programme->notesAtOpen.push_back (source->notes().size());
        programme->streams.push_back (std::move (source));
        programme->indices.push_back (index);
    }
    programme->labels.source = "audio streams " + programme->streamNames();
    programme->addNote ("audio streams " + programme->streamNames() + " measured as one programme of "
                        + juce::String (programme->channelCount) + " channels, in that order");
    return programme;
}

bool StreamProgramme::workWhileWaiting()
{
    return std::any_of (streams.begin(), streams.end(), [] (auto& part) { return part->workWhileWaiting(); });
}

juce::String StreamProgramme::streamNames() const
{
    juce::StringArray names;
    for (const auto index : indices)
        names.add (streamName (index));
    return names.joinIntoString (", ");
}

double StreamProgramme::sampleRate() const noexcept { return streams.front()->sampleRate(); }

std::optional<std::int64_t> StreamProgramme::expectedFrames() const noexcept
{
    std::optional<std::int64_t> shortest;
    for (const auto& source : streams)
    {
        const auto expected = source->expectedFrames();
        if (!expected.has_value())
            return std::nullopt;
        shortest = std::min (shortest.value_or (*expected), *expected);
    }
    return shortest;
}

juce::String StreamProgramme::formatName() const { return streams.front()->formatName(); }

std::optional<int> StreamProgramme::read (juce::AudioBuffer<float>& dest, int frames)
{
    if (ended || frames <= 0)
        return 0;

    int available = std::numeric_limits<int>::max();
    int shortest = 0;
    std::vector<int> got (streams.size(), 0);
    for (size_t s = 0; s < streams.size(); ++s)
    {
        auto& piece = pieces[s];
        piece.setSize (streams[s]->numChannels(), frames, false, false, true);
        const auto read = streams[s]->read (piece, frames);
        if (!read.has_value())
        {
            failure = streams[s]->failureReason();
            return std::nullopt;
        }
        got[s] = *read;
        if (*read < available)
        {
            available = *read;
            shortest = static_cast<int> (s);
        }
    }

    for (int s = 0, channel = 0; s < static_cast<int> (streams.size()); ++s)
        for (int c = 0; c < streams[static_cast<size_t> (s)]->numChannels(); ++c, ++channel)
            dest.copyFrom (channel, 0, pieces[static_cast<size_t> (s)], c, 0, available);
    position += available;

    if (available < frames)
    {
        ended = true;
        if (!readRestOfStreams (shortest, got, available))
            return std::nullopt;
    }
    return available;
}

bool StreamProgramme::readRestOfStreams (int shortest, const std::vector<int>& lastRead, int available)
{
    std::int64_t longestRest = 0;
    int longest = shortest;
    for (size_t s = 0; s < streams.size(); ++s)
    {
        // What the last read took beyond the programme's end, then the rest.
        std::int64_t rest = lastRead[s] - available;
        auto& piece = pieces[s];
        while (lastRead[s] == piece.getNumSamples())
        {
            const auto got = streams[s]->read (piece, piece.getNumSamples());
            if (!got.has_value())
            {
                failure = streams[s]->failureReason();
                return false;
            }
            rest += *got;
            if (*got < piece.getNumSamples())
                break;
        }
        if (rest > longestRest)
        {
            longestRest = rest;
            longest = static_cast<int> (s);
        }
        // How the stream was chosen is said once, for the programme.
        const auto& notes = streams[s]->notes();
        for (auto n = notesAtOpen[s]; n < notes.size(); ++n)
            addNote (streamName (indices[s]) + ": " + notes[n]);
    }

    if (longest != shortest)
        addNote ("its audio streams differ in length: the programme ends with the shortest, "
                 + streamName (indices[static_cast<size_t> (shortest)]) + ", after "
                 + secondsText (position, sampleRate()) + "; " + streamName (indices[static_cast<size_t> (longest)])
                 + " runs on by " + secondsText (longestRest, sampleRate()));
    return true;
}

} // namespace vorlund::analyzer
