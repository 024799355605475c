#include "tagging/BextLoudness.h"

#include "tagging/RiffChunks.h"

#include <cmath>

namespace vorlund::analyzer
{

namespace
{
constexpr BextFieldInfo loudnessFields[bextFieldCount] = {
    { "LoudnessValue", "Integrated", "LUFS", 412, -99.99 },
    { "LoudnessRange", "Loudness range", "LU", 414, 0.0 },
    { "MaxTruePeakLevel", "Max true peak", "dBTP", 416, -99.99 },
    { "MaxMomentaryLoudness", "Max momentary", "LUFS", 418, -99.99 },
    { "MaxShortTermLoudness", "Max short-term", "LUFS", 420, -99.99 },
};

constexpr int highestHundredths = 9999;

// Where the last loudness field ends; 180 reserved bytes follow.
constexpr std::size_t bextLoudnessEnd = 422;

int lowestHundredths (const BextFieldInfo& field) noexcept
{
    return static_cast<int> (std::lround (field.lowest * 100.0));
}
} // namespace

std::span<const BextFieldInfo, bextFieldCount> bextLoudnessFields() noexcept { return loudnessFields; }

std::int16_t encodeBextValue (double value, const BextFieldInfo& field) noexcept
{
    if (!std::isfinite (value))
        return bextValueUnset;
    const double hundredths = std::trunc (value * 100.0 + std::copysign (0.5, value));
    if (hundredths < lowestHundredths (field) || hundredths > highestHundredths)
        return bextValueUnset;
    return static_cast<std::int16_t> (hundredths);
}

std::optional<double> decodeBextValue (std::int16_t stored, const BextFieldInfo& field) noexcept
{
    if (stored < lowestHundredths (field) || stored > highestHundredths)
        return std::nullopt;
    return stored / 100.0;
}

std::array<double, bextFieldCount> bextFigures (const AnalysisResult& result) noexcept
{
    return { result.integratedLufs, result.loudnessRangeLu, result.maxTruePeakDbtp, result.maxMomentaryLufs,
             result.maxShortTermLufs };
}

BextLoudness bextLoudnessFor (const AnalysisResult& result) noexcept
{
    const auto figures = bextFigures (result);
    BextLoudness values{};
    for (std::size_t i = 0; i < bextFieldCount; ++i)
        values[i] = encodeBextValue (figures[i], loudnessFields[i]);
    return values;
}

BextLoudness readBextLoudness (const juce::MemoryBlock& payload) noexcept
{
    jassert (payload.getSize() >= bextPayloadMinimumSize);
    const auto* bytes = static_cast<const unsigned char*> (payload.getData());
    BextLoudness values{};
    for (std::size_t i = 0; i < bextFieldCount; ++i)
    {
        const auto* field = bytes + loudnessFields[i].offset;
        values[i] = static_cast<std::int16_t> (static_cast<std::uint16_t> (field[0] | field[1] << 8));
    }
    return values;
}

void storeBextLoudness (juce::MemoryBlock& payload, const BextLoudness& values) noexcept
{
    jassert (payload.getSize() >= bextPayloadMinimumSize);
    auto* bytes = static_cast<unsigned char*> (payload.getData());
    for (std::size_t i = 0; i < bextFieldCount; ++i)
    {
        const auto stored = static_cast<std::uint16_t> (values[i]);
        bytes[loudnessFields[i].offset] = static_cast<unsigned char> (stored & 0xff);
        bytes[loudnessFields[i].offset + 1] = static_cast<unsigned char> (stored >> 8);
    }
}

int readBextVersion (const juce::MemoryBlock& payload) noexcept
{
    const auto* bytes = static_cast<const unsigned char*> (payload.getData());
    return bytes[bextVersionOffset] | bytes[bextVersionOffset + 1] << 8;
}

void storeBextVersion (juce::MemoryBlock& payload, int version) noexcept
{
    auto* bytes = static_cast<unsigned char*> (payload.getData());
    bytes[bextVersionOffset] = static_cast<unsigned char> (version & 0xff);
    bytes[bextVersionOffset + 1] = static_cast<unsigned char> ((version >> 8) & 0xff);
}

std::optional<BextClaims> readBextClaims (const juce::File& file, juce::String& whyNot)
{
    const auto layout = readRiffLayout (file, whyNot);
    if (!layout.has_value())
        return std::nullopt;

    BextClaims claims;
    const auto* chunk = layout->find ("bext");
    if (chunk == nullptr)
        return claims;

    // A chunk too short for the fields carries none of them.
    claims.hasChunk = true;
    juce::MemoryBlock payload (bextPayloadMinimumSize, true);
    juce::FileInputStream in (file);
    const auto available = static_cast<int> (std::min<std::uint64_t> (chunk->size, bextPayloadMinimumSize));
    if (!in.setPosition (static_cast<juce::int64> (chunk->payloadOffset()))
        || in.read (payload.getData(), available) != available)
    {
        whyNot = "cannot read its bext chunk";
        return std::nullopt;
    }
    claims.version = available > static_cast<int> (bextVersionOffset + 1) ? readBextVersion (payload) : 0;
    if (chunk->size >= bextLoudnessEnd)
        claims.values = readBextLoudness (payload);
    else
        claims.values.fill (bextValueUnset);
    return claims;
}

} // namespace vorlund::analyzer
