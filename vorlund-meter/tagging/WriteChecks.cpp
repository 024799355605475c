#include "tagging/WriteChecks.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlund::analyzer
{

namespace
{
juce::String octalMode (std::uint32_t mode) { return juce::String::formatted ("%04o", mode & 07777u); }

bool writeBitFor (const FileIdentity& identity)
{
    const auto user = ::geteuid();
    if (user == 0)
        return (identity.mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    if (user == identity.owner)
        return (identity.mode & S_IWUSR) != 0;
    return true; // access() below decides, groups and ACLs included
}
} // namespace

std::optional<FileIdentity> checkFileToWrite (const juce::File& file, const std::optional<FileIdentity>& measured,
                                              juce::String& whyNot)
{
    const auto path = file.getFullPathName();
    const auto identity = identifyFile (file);
    if (!identity.has_value())
    {
        whyNot = "cannot be opened: " + juce::String (std::strerror (errno));
        return std::nullopt;
    }
    if (!S_ISREG (identity->mode))
    {
        whyNot = "is not a regular file; nothing written";
        return std::nullopt;
    }
    if (measured.has_value() && !identity->isUnchangedSince (*measured))
    {
        whyNot = changedSinceMeasured;
        return std::nullopt;
    }
    const bool permitted = writeBitFor (*identity) && ::access (path.toRawUTF8(), W_OK) == 0;
    if (!permitted)
    {
        const bool readOnlyFileSystem = writeBitFor (*identity) && errno == EROFS;
        whyNot = "cannot be written: "
                 + (readOnlyFileSystem ? juce::String ("it is on a read-only file system")
                                       : "it has no write permission (mode " + octalMode (identity->mode) + ")")
                 + "; nothing written";
        return std::nullopt;
    }
    return identity;
}

juce::String whyNotRewriteLinkedFile (const FileIdentity& identity)
{
    const auto others = identity.links - 1;
    return "has " + juce::String (others) + " other hard link" + (others == 1 ? "" : "s")
           + ", which would keep the old contents if it were rewritten; nothing written";
}

} // namespace vorlund::analyzer
