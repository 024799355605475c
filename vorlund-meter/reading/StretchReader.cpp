#include "reading/StretchReader.h"

#include <algorithm>

namespace vorlund::analyzer
{

StretchReader::StretchReader (AudioSource& audioSource, int frames, Mode mode)
    : source (audioSource), framesPerStretch (std::max (1, frames))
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

bool StretchReader::readInto (Slot& slot)
{
    // Outside the lock: the slot is this thread's alone until it is marked filled.
    const auto got = source.read (slot.audio, framesPerStretch);

    const std::lock_guard guard (lock);
    if (!got.has_value())
    {
        readFailed = true;
        return false;
    }
    slot.frames = *got;
    slot.filled = *got > 0;
    sourceEnded = *got < framesPerStretch;
    return slot.filled && !sourceEnded;
}

void StretchReader::readAheadLoop()
{
    for (std::int64_t index = 0;; ++index)
    {
        auto& slot = slots[index % 2];

        {
            std::unique_lock guard (lock);
            waitDoingSetAsideWork (guard, [&] { return stopping || !slot.filled; });

            if (stopping)
                return;
        }

        const auto more = readInto (slot);
        changed.notify_all();

        if (!more)
            return;
    }
}

std::optional<StretchReader::Stretch> StretchReader::next()
{
    if (!reader.joinable())
    {
        if (readFailed || sourceEnded)
            return std::nullopt;

        readInto (slots[0]);
        // No other thread would ever take it.
        while (source.workWhileWaiting())
        {
        }
        if (!slots[0].filled)
            return std::nullopt;

        // Handed straight out, so free for the next read.
        slots[0].filled = false;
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

    // Once the source has ended or failed, the slot this stretch would use
    // is filled only if it was read before that.
    auto& slot = slots[nextToHandOut % 2];
    waitDoingSetAsideWork (guard, [&] { return slot.filled || readFailed || sourceEnded; });

    if (!slot.filled)
        return std::nullopt;

    ++nextToHandOut;
    callerHoldsASlot = true;
    return Stretch{ slot.audio, slot.frames };
}

template <typename Condition>
void StretchReader::waitDoingSetAsideWork (std::unique_lock<std::mutex>& guard, Condition ready)
{
    // The source's set-aside work, piece by piece, while there is some and
    // this thread would wait; the lock is not held for it.
    while (!ready())
    {
        guard.unlock();
        const auto didSome = source.workWhileWaiting();
        guard.lock();
        if (!didSome)
        {
            changed.wait (guard, ready);
            return;
        }
    }
}

bool StretchReader::failed() const
{
    const std::lock_guard guard (lock);
    return readFailed;
}

} // namespace vorlund::analyzer
