#pragma once

#include "measuring/AnalysisResult.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace vorlund::analyzer
{

// The loudness a Broadcast Wave file's bext chunk carries from version 2 on:
// five signed 16-bit little-endian fields in hundredths, at fixed offsets.
struct BextFieldInfo
{
    const char* name;  // the field's name in EBU Tech 3285
    const char* label; // as the reports name the reading
    const char* unit;
    std::size_t offset; // into the chunk's payload
    double lowest;      // valid values run from here to 99.99
};

inline constexpr std::size_t bextFieldCount = 5;

// LoudnessValue, LoudnessRange, MaxTruePeakLevel, MaxMomentaryLoudness,
// MaxShortTermLoudness, in the order of the chunk.
std::span<const BextFieldInfo, bextFieldCount> bextLoudnessFields() noexcept;

using BextLoudness = std::array<std::int16_t, bextFieldCount>;

// What a field holds when it carries no value: outside every valid range.
inline constexpr std::int16_t bextValueUnset = 0x7fff;

inline constexpr std::size_t bextVersionOffset = 346;
inline constexpr std::size_t bextPayloadMinimumSize = 602; // up to the coding history
inline constexpr int bextLoudnessVersion = 2;

// Hundredths rounded to nearest, ties away from zero; unset for silence
// (-infinity) and for a value outside the field's range of -99.99 (0 for the
// loudness range) to 99.99, which readers must ignore.
std::int16_t encodeBextValue (double value, const BextFieldInfo& field) noexcept;

// The value a field carries, or nothing when it is unset or out of range.
std::optional<double> decodeBextValue (std::int16_t stored, const BextFieldInfo& field) noexcept;

// A programme's five figures in the order of the fields, and as stored.
std::array<double, bextFieldCount> bextFigures (const AnalysisResult& result) noexcept;
BextLoudness bextLoudnessFor (const AnalysisResult& result) noexcept;

// The fields of a payload, and a payload with them set (from its offset
// 412 on, so at least bextPayloadMinimumSize bytes).
BextLoudness readBextLoudness (const juce::MemoryBlock& payload) noexcept;
void storeBextLoudness (juce::MemoryBlock& payload, const BextLoudness& values) noexcept;
int readBextVersion (const juce::MemoryBlock& payload) noexcept;
void storeBextVersion (juce::MemoryBlock& payload, int version) noexcept;

// What a WAVE file's bext chunk says about its loudness.
struct BextClaims
{
    bool hasChunk = false;
    int version = 0;
    BextLoudness values{}; // meaningful from version 2 on
};

// Nothing, with the reason, for a file that is not a WAVE file or is damaged.
std::optional<BextClaims> readBextClaims (const juce::File& file, juce::String& whyNot);

} // namespace vorlund::analyzer
