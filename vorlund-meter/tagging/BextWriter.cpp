#include "tagging/BextWriter.h"

#include "reading/WavPlaceholderSizes.h"
#include "tagging/AtomicReplacement.h"
#include "tagging/InPlaceEdit.h"
#include "tagging/RiffChunks.h"
#include "tagging/WriteChecks.h"

#include <array>
#include <cstring>
#include <limits>

namespace vorlund::analyzer
{

namespace
{
constexpr std::uint64_t chunkHeaderSize = 8;
constexpr std::uint64_t newChunkSize = chunkHeaderSize + bextPayloadMinimumSize;

std::uint64_t paddedSize (std::uint64_t size) { return size + (size & 1u); }

bool readPayload (const juce::File& file, const RiffChunk& chunk, juce::MemoryBlock& payload)
{
    juce::FileInputStream in (file);
    const auto size = static_cast<int> (chunk.size);
    return !in.failedToOpen() && in.setPosition (static_cast<juce::int64> (chunk.payloadOffset()))
           && in.read (payload.getData(), size) == size;
}

std::array<unsigned char, 8> chunkHeader (const char* id, std::uint64_t size)
{
    std::array<unsigned char, 8> header{};
    std::memcpy (header.data(), id, 4);
    writeLittleEndian32 (header.data() + 4, static_cast<std::uint32_t> (size));
    return header;
}

// The first padding chunk before the audio with room for a bext chunk:
// programs reserve these for metadata to be added later.
const RiffChunk* paddingWithRoom (const RiffLayout& layout, const RiffChunk& data)
{
    for (const auto& chunk : layout.chunks)
    {
        if (chunk.headerOffset >= data.headerOffset)
            break;
        const bool padding = chunk.id == "JUNK" || chunk.id == "PAD " || chunk.id == "FLLR";
        if (padding && chunk.paddedEnd() <= layout.fileSize && chunk.paddedEnd() - chunk.headerOffset >= newChunkSize)
            return &chunk;
    }
    return nullptr;
}

// The fields (and the version, when it changes) are contiguous: one write.
bool updateInPlace (const juce::File& file, const FileIdentity& identity, const RiffChunk& chunk,
                    const juce::MemoryBlock& payload, bool raisesVersion, juce::String& whyNot)
{
    const auto fields = bextLoudnessFields();
    const auto from = raisesVersion ? bextVersionOffset : fields.front().offset;
    const auto to = fields.back().offset + 2;
    auto edit = InPlaceEdit::open (file, identity, whyNot);
    return edit != nullptr
           && edit->write (chunk.payloadOffset() + from, static_cast<const char*> (payload.getData()) + from, to - from,
                           whyNot)
           && edit->finish (whyNot);
}

// The new chunk's payload (and the smaller padding chunk after it) go into
// the padding's payload first, which no reader looks at; the file becomes
// one with a bext chunk only when the 8-byte header is written over the
// padding's. The file is whole at every step.
bool fillPadding (const juce::File& file, const FileIdentity& identity, const RiffChunk& padding,
                  juce::MemoryBlock payload, juce::String& whyNot)
{
    const auto room = padding.paddedEnd() - padding.headerOffset;
    const auto leftOver = room - newChunkSize;
    if (leftOver < chunkHeaderSize)
        payload.setSize (static_cast<std::size_t> (room - chunkHeaderSize), true); // zeros after the coding history
    else
    {
        const auto rest = chunkHeader (padding.id.c_str(), leftOver - chunkHeaderSize);
        payload.append (rest.data(), rest.size());
    }
    const auto header =
        chunkHeader ("bext", leftOver < chunkHeaderSize ? room - chunkHeaderSize : bextPayloadMinimumSize);

    auto edit = InPlaceEdit::open (file, identity, whyNot);
    return edit != nullptr && edit->write (padding.payloadOffset(), payload.getData(), payload.getSize(), whyNot)
           && edit->write (padding.headerOffset, header.data(), header.size(), whyNot) && edit->finish (whyNot);
}
} // namespace

std::optional<BextWrite> writeBextLoudness (const juce::File& file, const BextLoudness& values, bool dryRun,
                                            juce::String& whyNot, const std::optional<FileIdentity>& measured)
{
    const auto identity = checkFileToWrite (file, measured, whyNot);
    if (!identity.has_value())
        return std::nullopt;
    // A chunk put before the audio needs sizes that say where the audio ends;
    // the writer of a file with placeholders never knew.
    {
        juce::FileInputStream in (file);
        if (const auto placeholders = in.openedOk() ? findWavPlaceholderSizes (in) : std::nullopt)
        {
            whyNot = placeholderSizesClause (*placeholders)
                     + ", which a new chunk would cut off from the audio; nothing written";
            return std::nullopt;
        }
    }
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
    const bool raisesVersion = write.previousVersion < bextLoudnessVersion;
    if (raisesVersion)
        storeBextVersion (payload, bextLoudnessVersion);
    storeBextLoudness (payload, values);

    const auto* padding = existing == nullptr ? paddingWithRoom (*layout, *data) : nullptr;
    write.placement = existing != nullptr && existing->size >= bextPayloadMinimumSize ? BextPlacement::inPlace
                      : padding != nullptr                                            ? BextPlacement::inPadding
                                                                                      : BextPlacement::rewritten;

    if (write.placement == BextPlacement::rewritten)
    {
        // The chunk, with its pad byte when its size is odd.
        const auto formSize =
            layout->formSize + chunkHeaderSize + paddedSize (payload.getSize()) - (replacedTo - replacedFrom);
        if (formSize > std::numeric_limits<std::uint32_t>::max())
        {
            whyNot = "the bext chunk would take the file past the 4 GiB a RIFF WAV file can hold";
            return std::nullopt;
        }
        // A write itself is refused the same by AtomicReplacement::begin.
        if (const auto refused = dryRun ? whyNotRewrite (file, *identity) : std::nullopt)
        {
            whyNot = *refused;
            return std::nullopt;
        }
    }
    if (dryRun)
        return write;

    switch (write.placement)
    {
        case BextPlacement::inPlace:
            if (!updateInPlace (file, *identity, *existing, payload, raisesVersion, whyNot))
                return std::nullopt;
            return write;
        case BextPlacement::inPadding:
            if (!fillPadding (file, *identity, *padding, payload, whyNot))
                return std::nullopt;
            return write;
        case BextPlacement::rewritten:
            break;
    }

    auto replacement = AtomicReplacement::begin (file, whyNot, *identity);
    if (replacement == nullptr)
        return std::nullopt;

    const auto formSize =
        layout->formSize + chunkHeaderSize + paddedSize (payload.getSize()) - (replacedTo - replacedFrom);
    std::array<unsigned char, 12> formHeader{};
    std::memcpy (formHeader.data(), "RIFF", 4);
    writeLittleEndian32 (formHeader.data() + 4, static_cast<std::uint32_t> (formSize));
    std::memcpy (formHeader.data() + 8, "WAVE", 4);

    const auto header = chunkHeader ("bext", payload.getSize());
    const unsigned char pad = 0;

    const bool written = replacement->write (formHeader.data(), formHeader.size(), whyNot)
                         && replacement->copyFromOriginal (12, replacedFrom - 12, whyNot)
                         && replacement->write (header.data(), header.size(), whyNot)
                         && replacement->write (payload.getData(), payload.getSize(), whyNot)
                         && ((payload.getSize() & 1u) == 0 || replacement->write (&pad, 1, whyNot))
                         && replacement->copyFromOriginal (replacedTo, layout->fileSize - replacedTo, whyNot)
                         && replacement->commit (whyNot);
    if (!written)
        return std::nullopt;
    write.notKept = replacement->notKept();
    return write;
}

} // namespace vorlund::analyzer
