#include "running/Shard.h"

namespace vorlund::analyzer
{

std::uint64_t fnv1a64 (std::string_view bytes) noexcept
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const auto c : bytes)
    {
        hash ^= static_cast<std::uint8_t> (c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

bool shardTakes (const Shard& shard, std::string_view path) noexcept
{
    return fnv1a64 (path) % static_cast<std::uint64_t> (shard.count) == static_cast<std::uint64_t> (shard.index - 1);
}

} // namespace vorlund::analyzer
