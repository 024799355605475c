#include "reading/StretchReader.h"

#include <algorithm>

namespace vorlund::analyzer
{

StretchReader::StretchReader (AudioFileSource& audioSource, int frames, Mode mode)
    : source (audioSource), framesPerStretch (std::max (1, frames)),
      numStretches ((audioSource.numFrames() + framesPerStretch - 1) / framesPerStretch)
{
    slots[0].audio.setSize (source.numChannels(), framesPerStretch);

    if (mode == Mode::readAhead)
    {
        slots[1].audio.setSize (source.numChannels(), framesPerStretch);
        reader = std::thread ([this] { readAheadLoop(); });
    }
}

StretchReader::~StretchReader()
{
    {
        const std::lock_guard guard (lock);
        stopping = true;
    }
    changed.notify_all();

    if (reader.joinable())
        reader.join();
}

bool StretchReader::readInto (Slot& slot, juce::int64 stretchIndex)
{
    const auto start = stretchIndex * framesPerStretch;
    slot.frames = static_cast<int> (std::min<juce::int64> (framesPerStretch, source.numFrames() - start));
    return source.read (slot.audio, start, slot.frames);
}

void StretchReader::readAheadLoop()
{
    for (juce::int64 index = 0; index < numStretches; ++index)
    {
        auto& slot = slots[index % 2];

        {
            std::unique_lock guard (lock);
            changed.wait (guard, [&] { return stopping || !slot.filled; });

            if (stopping)
                return;
        }

        // Until it is marked filled, the slot is this thread's alone.
        const auto ok = readInto (slot, index);

        {
            const std::lock_guard guard (lock);
            (ok ? slot.filled : readFailed) = true;
        }
        changed.notify_all();

        if (!ok)
            return;
    }
}

std::optional<StretchReader::Stretch> StretchReader::next()
{
    if (!reader.joinable())
    {
        if (readFailed || nextToHandOut >= numStretches)
            return std::nullopt;

        if (!readInto (slots[0], nextToHandOut))
        {
            readFailed = true;
            return std::nullopt;
        }

        ++nextToHandOut;
        return Stretch{ slots[0].audio, slots[0].frames };
    }

    std::unique_lock guard (lock);

    if (callerHoldsASlot)
    {
        // The caller is done with the previous stretch: its buffer can be filled again.
        slots[(nextToHandOut - 1) % 2].filled = false;
        callerHoldsASlot = false;
        changed.notify_all();
    }

    if (nextToHandOut >= numStretches)
        return std::nullopt;

    auto& slot = slots[nextToHandOut % 2];
    changed.wait (guard, [&] { return slot.filled || readFailed; });

    if (!slot.filled)
        return std::nullopt;

    ++nextToHandOut;
    callerHoldsASlot = true;
    return Stretch{ slot.audio, slot.frames };
}

bool StretchReader::failed() const
{
    const std::lock_guard guard (lock);
    return readFailed;
}

} // namespace vorlund::analyzer
