#pragma once

#include "tagging/FileIdentity.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace vorlund::analyzer
{

// A new version of a file, written beside it and put in its place in one
// step, so that a reader sees the old file or the new one and never a part of
// either; until commit() succeeds the original is untouched, and a
// replacement dropped before then takes its temporary file with it. The new
// file is a new inode: other hard links keep the old contents, which is why
// a file with any is refused, and what the old inode carried besides its
// bytes (owner, permissions, extended attributes and ACLs) is copied where
// it can be and listed where it cannot.
// What begin() would refuse in a file as it is now (`identity`): one with
// other hard links, or one another program holds open for writing; nothing
// when neither. For a dry run to say beforehand.
std::optional<juce::String> whyNotRewrite (const juce::File& file, const FileIdentity& identity);

class AtomicReplacement
{
public:
    // Null with the reason (one short clause) when no file can be made
    // beside it, when the file has other hard links, or when it is no longer
    // the file described by expected (when given). A symbolic link keeps
    // pointing at the file it names, which is the one replaced.
    static std::unique_ptr<AtomicReplacement> begin (const juce::File& original, juce::String& whyNot,
                                                     const std::optional<FileIdentity>& expected = std::nullopt);

    ~AtomicReplacement();
    AtomicReplacement (const AtomicReplacement&) = delete;
    AtomicReplacement& operator= (const AtomicReplacement&) = delete;

    // The temporary file, hidden, in the same folder, with the original's
    // permissions (and owner, where allowed).
    const juce::File& temporaryFile() const noexcept { return temporary; }
    const juce::File& target() const noexcept { return original; }

    // What the new file could not take over from the old one: its owner, an
    // extended attribute. The writers report these.
    const juce::StringArray& notKept() const noexcept { return lost; }

    bool write (const void* bytes, std::size_t size, juce::String& whyNot);

    // Appends bytes [from, from + length) of the original, unchanged.
    bool copyFromOriginal (std::uint64_t from, std::uint64_t length, juce::String& whyNot);

    // Flushes the new file to the disk, renames it over the original and
    // flushes the folder, so that the change survives a power cut. Refused,
    // the original untouched, when the original changed since begin(): a
    // writer still appending to it would go on writing into a file that is
    // no longer there.
    bool commit (juce::String& whyNot);

private:
    AtomicReplacement (juce::File originalFile, juce::File temporaryFile, int sourceFd, int temporaryFd);

    bool originalUnchanged (juce::String& whyNot) const;

    juce::File original;
    juce::File temporary;
    int source = -1;
    int fd = -1;
    bool committed = false;
    FileIdentity begun;
    juce::StringArray lost;
};

} // namespace vorlund::analyzer
