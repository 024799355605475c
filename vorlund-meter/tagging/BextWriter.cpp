#include "tagging/BextWriter.h"

#include "tagging/AtomicReplacement.h"
#include "tagging/RiffChunks.h"

#include <array>
#include <cstring>
#include <limits>

namespace vorlund::analyzer
{

namespace
{
std::uint64_t paddedSize (std::uint64_t size) { return size + (size & 1u); }

bool readPayload (const juce::File& file, const RiffChunk& chunk, juce::MemoryBlock& payload)
{
    juce::FileInputStream in (file);
    const auto size = static_cast<int> (chunk.size);
    return !in.failedToOpen() && in.setPosition (static_cast<juce::int64> (chunk.payloadOffset()))
           && in.read (payload.getData(), size) == size;
}
} // namespace

std::optional<BextWrite> writeBextLoudness (const juce::File& file, const BextLoudness& values, bool dryRun,
                                            juce::String& whyNot)
{
    const auto layout = readRiffLayout (file, whyNot);
    if (!layout.has_value())
        return std::nullopt;
    if (layout->is64Bit())
    {
        whyNot = "is an " + juce::String (layout->form)
                 + " file; the loudness is written into RIFF WAV files only (up to 4 GiB)";
        return std::nullopt;
    }

    const auto* data = layout->find ("data");
    if (data == nullptr)
    {
        whyNot = "damaged: it has no data chunk";
        return std::nullopt;
    }

    BextWrite write;
    write.values = values;

    // The chunk to write, and the stretch of the old file it takes the place of.
    const auto* existing = layout->find ("bext");
    juce::MemoryBlock payload (bextPayloadMinimumSize, true);
    std::uint64_t replacedFrom = data->headerOffset;
    std::uint64_t replacedTo = data->headerOffset;
    if (existing != nullptr)
    {
        // A chunk of a coding history that reaches past 2 GiB is no bext chunk a reader would take.
        if (existing->size > static_cast<std::uint64_t> (std::numeric_limits<int>::max()))
        {
            whyNot = "damaged: its bext chunk is larger than 2 GiB";
            return std::nullopt;
        }
        payload.setSize (std::max<std::size_t> (bextPayloadMinimumSize, static_cast<std::size_t> (existing->size)),
                         true);
        if (!readPayload (file, *existing, payload))
        {
            whyNot = "cannot read its bext chunk";
            return std::nullopt;
        }
        write.previousVersion = existing->size > bextVersionOffset + 1 ? readBextVersion (payload) : 0;
        replacedFrom = existing->headerOffset;
        replacedTo = std::min (existing->paddedEnd(), layout->fileSize);
    }
    else
    {
        write.addsChunk = true;
    }
    if (write.previousVersion < bextLoudnessVersion)
        storeBextVersion (payload, bextLoudnessVersion);
    storeBextLoudness (payload, values);

    // The chunk, with its pad byte when its size is odd.
    const auto newChunkSize = 8 + paddedSize (payload.getSize());
    const auto formSize = layout->formSize + newChunkSize - (replacedTo - replacedFrom);
    if (formSize > std::numeric_limits<std::uint32_t>::max())
    {
        whyNot = "the bext chunk would take the file past the 4 GiB a RIFF WAV file can hold";
        return std::nullopt;
    }
    if (dryRun)
        return write;

    auto replacement = AtomicReplacement::begin (file, whyNot);
    if (replacement == nullptr)
        return std::nullopt;

    std::array<unsigned char, 12> formHeader{};
    std::memcpy (formHeader.data(), "RIFF", 4);
    writeLittleEndian32 (formHeader.data() + 4, static_cast<std::uint32_t> (formSize));
    std::memcpy (formHeader.data() + 8, "WAVE", 4);

    std::array<unsigned char, 8> chunkHeader{};
    std::memcpy (chunkHeader.data(), "bext", 4);
    writeLittleEndian32 (chunkHeader.data() + 4, static_cast<std::uint32_t> (payload.getSize()));
    const unsigned char pad = 0;

    const bool written = replacement->write (formHeader.data(), formHeader.size(), whyNot)
                         && replacement->copyFromOriginal (12, replacedFrom - 12, whyNot)
                         && replacement->write (chunkHeader.data(), chunkHeader.size(), whyNot)
                         && replacement->write (payload.getData(), payload.getSize(), whyNot)
                         && ((payload.getSize() & 1u) == 0 || replacement->write (&pad, 1, whyNot))
                         && replacement->copyFromOriginal (replacedTo, layout->fileSize - replacedTo, whyNot)
                         && replacement->commit (whyNot);
    if (!written)
        return std::nullopt;
    return write;
}

} // namespace vorlund::analyzer
