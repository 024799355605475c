#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vorlund::analyzer
{

// A stream that reads through another one, for the wrappers that change or
// watch only what read() delivers: the length and the position are the
// other stream's.
class ForwardingInputStream : public juce::InputStream
{
public:
    explicit ForwardingInputStream (std::unique_ptr<juce::InputStream> sourceStream) : source (std::move (sourceStream))
    {
    }

    int read (void* destBuffer, int maxBytesToRead) override { return source->read (destBuffer, maxBytesToRead); }
    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 newPosition) override { return source->setPosition (newPosition); }

protected:
    std::unique_ptr<juce::InputStream> source;
};

} // namespace vorlund::analyzer
