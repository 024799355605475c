#pragma once

#include "reading/ForwardingInputStream.h"

namespace vorlund::analyzer
{

// Passes reads through to another stream and remembers, once armed, whether
// any read delivered fewer bytes than asked for. JUCE's WAV and AIFF readers
// fill missing data with silence; this is how the analyzer notices that the
// audio data ends before its header says it does.
class ShortReadWatch final : public ForwardingInputStream
{
public:
    explicit ShortReadWatch (std::unique_ptr<juce::InputStream> sourceStream)
        : ForwardingInputStream (std::move (sourceStream))
    {
    }

    void arm() noexcept { armed = true; }
    bool sawShortRead() const noexcept { return shortRead; }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        const int got = source->read (destBuffer, maxBytesToRead);
        if (armed && got < maxBytesToRead)
            shortRead = true;
        return got;
    }

private:
    bool armed = false;
    bool shortRead = false;
};

} // namespace vorlund::analyzer
