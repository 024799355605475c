#pragma once

#include "reading/AudioSource.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace vorlund::analyzer
{

// Hands out a source's audio stretch by stretch, from start to end, each
// stretch full but the last. Reading ahead, it decodes the next stretch on a
// thread of its own while the caller measures the current one; either way
// there are two buffers, one with the caller and one being filled, so memory
// stays the same whatever the programme's length, known up front or not. The
// source is read only through this reader while it exists. Either thread,
// before it waits for the other, does the work the source set aside for
// whichever has time.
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

    StretchReader (AudioSource& source, int framesPerStretch, Mode mode);
    ~StretchReader();

    // The next stretch, valid until the next call. Empty at the end of the
    // programme, and when it could not be read on (then failed() is true).
    std::optional<Stretch> next();

    bool failed() const;

private:
    struct Slot
    {
        juce::AudioBuffer<float> audio;
        int frames = 0;
        bool filled = false;
    };

    // Fills the slot from the source; false when the source has nothing more
    // to give, having ended or failed (which readInto records).
    bool readInto (Slot& slot);
    void readAheadLoop();
    template <typename Condition>
    void waitDoingSetAsideWork (std::unique_lock<std::mutex>& guard, Condition ready);

    AudioSource& source;
    const int framesPerStretch;
    Slot slots[2];
    std::int64_t nextToHandOut = 0;
    bool callerHoldsASlot = false;

    mutable std::mutex lock;
    std::condition_variable changed;
    bool readFailed = false;
    bool sourceEnded = false; // the last stretch has been read
    bool stopping = false;
    std::thread reader;
};

} // namespace vorlund::analyzer
