#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

struct stat;

namespace vorlund::analyzer
{

// What a file is at one moment: which file (device and inode) and what the
// kernel says about its contents (size, modification and change times to the
// nanosecond). A file that is written to, truncated, replaced or has its
// attributes changed no longer matches an earlier snapshot.
struct FileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;

    // Not part of the comparison: what the writers need to decide how to write.
    std::uint64_t links = 1;
    std::uint32_t mode = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;

    bool isSameFileAs (const FileIdentity& other) const noexcept
    {
        return device == other.device && inode == other.inode;
    }
    bool isUnchangedSince (const FileIdentity& earlier) const noexcept
    {
        return isSameFileAs (earlier) && size == earlier.size && modifiedSeconds == earlier.modifiedSeconds
               && modifiedNanoseconds == earlier.modifiedNanoseconds && changedSeconds == earlier.changedSeconds
               && changedNanoseconds == earlier.changedNanoseconds;
    }
};

FileIdentity identityOf (const struct stat& status) noexcept;

// Through a symbolic link to the file it names; nothing when it cannot be stat'ed.
std::optional<FileIdentity> identifyFile (const juce::File& file);
std::optional<FileIdentity> identifyOpenFile (int fd);

// The refusal of a file that is not what was measured.
inline const juce::String changedSinceMeasured{
    "changed since it was measured (still being written?); nothing written"
};

} // namespace vorlund::analyzer
