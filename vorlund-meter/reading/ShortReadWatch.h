#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vorlund::analyzer
{

// Passes reads through to another stream and remembers, once armed, whether
// any read delivered fewer bytes than asked for. JUCE's WAV and AIFF readers
// fill missing data with silence; this is how the analyzer notices that the
// audio data ends before its header says it does.
class ShortReadWatch final : public juce::InputStream
{
public:
    explicit ShortReadWatch (std::unique_ptr<juce::InputStream> sourceStream) : source (std::move (sourceStream)) {}

    void arm() noexcept { armed = true; }
    bool sawShortRead() const noexcept { return shortRead; }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        const int got = source->read (destBuffer, maxBytesToRead);
        if (armed && got < maxBytesToRead)
            shortRead = true;
        return got;
    }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 newPosition) override { return source->setPosition (newPosition); }

private:
    std::unique_ptr<juce::InputStream> source;
    bool armed = false;
    bool shortRead = false;
};

} // namespace vorlund::analyzer
