#include "reading/DeferredMd5.h"

#include <algorithm>

extern "C"
{
#include <libavutil/md5.h>
#include <libavutil/mem.h>
}

namespace vorlund::analyzer
{

DeferredMd5::DeferredMd5 (std::size_t bytesPerChunk, std::size_t chunksWaiting)
    : chunkBytes (bytesPerChunk), mostWaiting (chunksWaiting), md5 (av_md5_alloc())
{
    if (md5 != nullptr)
        av_md5_init (md5);
}

DeferredMd5::~DeferredMd5() { av_free (md5); }

std::uint8_t* DeferredMd5::room (std::size_t bytes)
{
    if (filled > 0 && filled + bytes > chunkBytes)
        handOver();
    if (filling.size() < filled + bytes + slack)
        filling.resize (std::max (chunkBytes, filled + bytes) + slack);
    return filling.data() + filled;
}

void DeferredMd5::added (std::size_t bytes) { filled += bytes; }

void DeferredMd5::handOver()
{
    Chunk next;
    bool tooMany = false;
    {
        const std::lock_guard hold (queue);
        waiting.emplace_back (std::move (filling), filled);
        tooMany = waiting.size() > mostWaiting;
        if (!spare.empty())
        {
            next = std::move (spare.back());
            spare.pop_back();
        }
    }
    filling = std::move (next);
    filled = 0;

    if (tooMany)
    {
        const std::lock_guard hold (hashing);
        hashOldest();
    }
}

bool DeferredMd5::hashOneWaiting()
{
    const std::unique_lock hold (hashing, std::try_to_lock);
    if (!hold.owns_lock())
        return false;
    {
        const std::lock_guard look (queue);
        if (waiting.empty())
            return false;
    }
    hashOldest();
    return true;
}

void DeferredMd5::hashOldest()
{
    std::pair<Chunk, std::size_t> oldest;
    {
        const std::lock_guard hold (queue);
        if (waiting.empty())
            return;
        oldest = std::move (waiting.front());
        waiting.pop_front();
    }
    if (md5 != nullptr)
        av_md5_update (md5, oldest.first.data(), oldest.second);
    const std::lock_guard hold (queue);
    spare.push_back (std::move (oldest.first));
}

std::array<std::uint8_t, 16> DeferredMd5::finish()
{
    if (filled > 0)
        handOver();
    const std::lock_guard hold (hashing);
    for (;;)
    {
        {
            const std::lock_guard look (queue);
            if (waiting.empty())
                break;
        }
        hashOldest();
    }
    std::array<std::uint8_t, 16> digest{};
    if (md5 != nullptr)
        av_md5_final (md5, digest.data());
    return digest;
}

} // namespace vorlund::analyzer
