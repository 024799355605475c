#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// libFuzzer's entry point, which every target defines.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

// A broken promise stops the run, so libFuzzer keeps the input as a finding.
namespace vorlund::fuzz
{

[[noreturn]] inline void fail (const std::string& what)
{
    std::fprintf (stderr, "vorlund fuzz check failed: %s\n", what.c_str());
    std::fflush (stderr);
    std::abort();
}

inline void require (bool condition, const std::string& what)
{
    if (!condition)
        fail (what);
}

} // namespace vorlund::fuzz
