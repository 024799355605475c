#pragma once

#include "tagging/FileIdentity.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace vorlund::analyzer
{

// A few bytes of a file changed where they lie, on the file itself: its
// inode, hard links, owner, permissions and extended attributes stay as they
// are, and every byte not written to is never touched, so that a program
// still appending to the file loses nothing. Each write is one pwrite
// followed by fsync; a writer that must change a structure in several steps
// orders them so that the file is whole after each.
class InPlaceEdit
{
public:
    // Null with the reason when the file cannot be opened for writing or is
    // no longer the file described by expected.
    static std::unique_ptr<InPlaceEdit> open (const juce::File& file, const FileIdentity& expected,
                                              juce::String& whyNot);

    ~InPlaceEdit();
    InPlaceEdit (const InPlaceEdit&) = delete;
    InPlaceEdit& operator= (const InPlaceEdit&) = delete;

    // Refused, nothing written, when the file changed since open() or the
    // previous write.
    bool write (std::uint64_t offset, const void* bytes, std::size_t size, juce::String& whyNot);

    // After the writes: false, with the reason, when another program changed
    // the file's length meanwhile, so that what was written was measured on
    // a file that has since grown.
    bool finish (juce::String& whyNot);

private:
    InPlaceEdit (int openFd, const FileIdentity& identity);

    int fd = -1;
    FileIdentity opened;
    FileIdentity last;
    bool anyWritten = false;
};

} // namespace vorlund::analyzer
