#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

struct AVMD5;

namespace vorlund::analyzer
{

// An MD5 of bytes handed over in chunks and hashed later, in order, by
// whichever thread has time: the reading thread when it would otherwise wait
// for room, or the measuring thread while it waits for audio. Hashing a long
// FLAC's samples is a third of decoding it; shared this way it goes to the
// core with room, without a thread of its own for the scheduler to leave
// beside another on one core. Past `mostWaiting` chunks, handing one over
// hashes the oldest at once, so memory stays bounded and a single thread
// simply hashes as it goes.
class DeferredMd5
{
public:
    // Writable bytes past those asked of room(), for packing with whole-word stores.
    static constexpr std::size_t slack = 8;

    explicit DeferredMd5 (std::size_t chunkBytes = 1 << 16, std::size_t mostWaiting = 32);
    ~DeferredMd5();
    DeferredMd5 (const DeferredMd5&) = delete;
    DeferredMd5& operator= (const DeferredMd5&) = delete;

    // False when there was no memory for the hash: nothing can be checked.
    bool usable() const noexcept { return md5 != nullptr; }

    // Room for `bytes` more bytes (and `slack` beyond), valid until added()
    // says how many were written. Called by one thread, the one adding.
    std::uint8_t* room (std::size_t bytes);
    void added (std::size_t bytes);

    // Hashes the oldest chunk waiting, unless none waits or another thread
    // is hashing; whether it did. Safe from any thread.
    bool hashOneWaiting();

    // The MD5 of every byte added; once, by the adding thread, after the last.
    std::array<std::uint8_t, 16> finish();

private:
    using Chunk = std::vector<std::uint8_t>;

    void handOver();
    void hashOldest(); // with hashing held

    const std::size_t chunkBytes;
    const std::size_t mostWaiting;
    AVMD5* md5 = nullptr;

    Chunk filling; // the adding thread's own
    std::size_t filled = 0;

    std::mutex hashing; // the MD5 state, and the order chunks are taken in
    std::mutex queue;   // waiting and spare
    std::deque<std::pair<Chunk, std::size_t>> waiting;
    std::vector<Chunk> spare;
};

} // namespace vorlund::analyzer
