#pragma once

#include <cstdint>
#include <string_view>

namespace vorlund::analyzer
{

// --shard K/N: this worker's share of the files, K of N (1 <= K <= N).
struct Shard
{
    int index = 1;
    int count = 1;
};

// FNV-1a, 64 bits, of the bytes: the same on every machine and build.
std::uint64_t fnv1a64 (std::string_view bytes) noexcept;

// Whether the file falls to this shard: FNV-1a 64 of its path's bytes, as
// given, modulo N, is K - 1. N workers given the same list so take every file
// once between them, without talking to each other.
bool shardTakes (const Shard& shard, std::string_view path) noexcept;

} // namespace vorlund::analyzer
