/*
 * Turns what stat reports, by path or by open descriptor, into a FileIdentity snapshot, so that
 * snapshots taken either way can be compared.
 */
#include "tagging/FileIdentity.h"

#include <sys/stat.h>

namespace vorlund::analyzer
{

FileIdentity identityOf (const struct stat& status) noexcept
{
    FileIdentity identity;
    identity.device = static_cast<std::uint64_t> (status.st_dev);
    identity.inode = static_cast<std::uint64_t> (status.st_ino);
    identity.size = static_cast<std::uint64_t> (status.st_size);
    identity.modifiedSeconds = status.st_mtim.tv_sec;
    identity.modifiedNanoseconds = status.st_mtim.tv_nsec;
    identity.changedSeconds = status.st_ctim.tv_sec;
    identity.changedNanoseconds = status.st_ctim.tv_nsec;
    identity.links = static_cast<std::uint64_t> (status.st_nlink);
    identity.mode = status.st_mode;
    identity.owner = status.st_uid;
    identity.group = status.st_gid;
    return identity;
}

std::optional<FileIdentity> identifyFile (const juce::File& file)
{
    // The struct keyword is needed because a function named stat exists as well.
    struct stat status
    {
    };
    if (::stat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return std::nullopt;
    return identityOf (status);
}

// Asks about the open file itself, so the answer stays with that file even if its path is renamed
// or replaced meanwhile.
std::optional<FileIdentity> identifyOpenFile (int fd)
{
    struct stat status
    {
    };
    if (::fstat (fd, &status) != 0)
        return std::nullopt;
    return identityOf (status);
}

} // namespace vorlund::analyzer
