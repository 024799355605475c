#include "tagging/RiffChunks.h"

#include <array>
#include <cstring>

namespace vorlund::analyzer
{

namespace
{
constexpr std::uint32_t sizeInDs64 = 0xffffffffu;

constexpr const char* printableId =
    " !#$%&()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_abcdefghijklmnopqrstuvwxyz{|}~";

std::uint64_t readLittleEndian64 (const unsigned char* bytes) noexcept
{
    return static_cast<std::uint64_t> (readLittleEndian32 (bytes))
           | static_cast<std::uint64_t> (readLittleEndian32 (bytes + 4)) << 32;
}

bool readAt (juce::FileInputStream& in, std::uint64_t offset, void* dest, int size)
{
    return in.setPosition (static_cast<juce::int64> (offset)) && in.read (dest, size) == size;
}
} // namespace

const RiffChunk* RiffLayout::find (const char* id) const noexcept
{
    for (const auto& chunk : chunks)
        if (chunk.id == id)
            return &chunk;
    return nullptr;
}

std::optional<RiffLayout> readRiffLayout (const juce::File& file, juce::String& whyNot)
{
    juce::FileInputStream in (file);
    if (in.failedToOpen())
    {
        whyNot = "cannot be opened: " + in.getStatus().getErrorMessage();
        return std::nullopt;
    }

    RiffLayout layout;
    layout.fileSize = static_cast<std::uint64_t> (in.getTotalLength());

    std::array<unsigned char, 12> header{};
    if (!readAt (in, 0, header.data(), 12) || std::memcmp (header.data() + 8, "WAVE", 4) != 0)
    {
        whyNot = "not a WAV file";
        return std::nullopt;
    }
    layout.form.assign (reinterpret_cast<const char*> (header.data()), 4);
    if (layout.form != "RIFF" && layout.form != "RF64" && layout.form != "BW64")
    {
        whyNot = "not a WAV file";
        return std::nullopt;
    }
    layout.formSize = readLittleEndian32 (header.data() + 4);

    // The 64-bit forms keep the sizes that do not fit in 32 bits in ds64,
    // their first chunk: the form's, the data chunk's, and the sample count.
    std::uint64_t dataSize64 = 0;
    std::uint64_t offset = 12;
    while (offset + 8 <= layout.fileSize)
    {
        std::array<unsigned char, 8> chunkHeader{};
        if (!readAt (in, offset, chunkHeader.data(), 8))
            break;

        RiffChunk chunk;
        chunk.id.assign (reinterpret_cast<const char*> (chunkHeader.data()), 4);
        chunk.headerOffset = offset;
        chunk.size = readLittleEndian32 (chunkHeader.data() + 4);

        if (layout.is64Bit() && chunk.id == "ds64" && chunk.size >= 24)
        {
            std::array<unsigned char, 24> ds64{};
            if (readAt (in, chunk.payloadOffset(), ds64.data(), 24))
            {
                if (layout.formSize == sizeInDs64)
                    layout.formSize = readLittleEndian64 (ds64.data());
                dataSize64 = readLittleEndian64 (ds64.data() + 8);
            }
        }
        if (layout.is64Bit() && chunk.id == "data" && chunk.size == sizeInDs64)
            chunk.size = dataSize64;

        // The last chunk's pad byte is often left out; anything else missing is
        // damage, unless it lies after the form's end, where some programs leave
        // bytes that are no chunk at all.
        if (chunk.payloadOffset() + chunk.size > layout.fileSize)
        {
            if (offset >= 8 + layout.formSize)
                break;
            whyNot = "damaged: its '" + juce::String (chunk.id).retainCharacters (printableId)
                     + "' chunk runs past the end of the file";
            return std::nullopt;
        }
        layout.chunks.push_back (chunk);
        offset = chunk.paddedEnd();
    }
    return layout;
}

} // namespace vorlund::analyzer
