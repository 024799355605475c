#pragma once

#include "reading/AudioFileSource.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace vorlund::analyzer
{

// Hands out a file's audio stretch by stretch, from start to end. Reading
// ahead, it decodes the next stretch on a thread of its own while the caller
// measures the current one; either way there are two buffers, one with the
// caller and one being filled, so memory stays the same whatever the file's
// length. The source is read only through this reader while it exists.
class StretchReader
{
public:
    enum class Mode
    {
        onDemand,  // reads each stretch when it is asked for
        readAhead, // reads on its own thread, one stretch ahead
    };

    struct Stretch
    {
        const juce::AudioBuffer<float>& audio;
        int frames;
    };

    StretchReader (AudioFileSource& source, int framesPerStretch, Mode mode);
    ~StretchReader();

    // The next stretch, valid until the next call. Empty at the end of the
    // file, and when the file turned out to end early (then failed() is true).
    std::optional<Stretch> next();

    bool failed() const;

private:
    struct Slot
    {
        juce::AudioBuffer<float> audio;
        int frames = 0;
        bool filled = false;
    };

    bool readInto (Slot& slot, juce::int64 stretchIndex);
    void readAheadLoop();

    AudioFileSource& source;
    const int framesPerStretch;
    const juce::int64 numStretches;
    Slot slots[2];
    juce::int64 nextToHandOut = 0;
    bool callerHoldsASlot = false;

    mutable std::mutex lock;
    std::condition_variable changed;
    bool readFailed = false;
    bool stopping = false;
    std::thread reader;
};

} // namespace vorlund::analyzer
