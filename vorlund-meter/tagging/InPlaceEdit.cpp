/*
 * Overwrites bytes of an existing file through one descriptor and checks before each write that
 * nobody else has touched it. open compares the file with the caller's snapshot, write compares it
 * with the state its own last write left, and finish compares the length with that at opening.
 * Callers run them in that order and stop at the first failure.
 */
#include "tagging/InPlaceEdit.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vorlund::analyzer
{

namespace
{
// Reads errno at the moment of the call, so it belongs right after the call that failed.
juce::String writeError() { return std::strerror (errno); }
} // namespace

InPlaceEdit::InPlaceEdit (int openFd, const FileIdentity& identity) : fd (openFd), opened (identity), last (identity) {}

std::unique_ptr<InPlaceEdit> InPlaceEdit::open (const juce::File& file, const FileIdentity& expected,
                                                juce::String& whyNot)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
    {
        whyNot = "cannot be opened for writing: " + writeError() + "; nothing written";
        return nullptr;
    }
    // Checked on the descriptor, not the path, so the file compared is the very one that will be
    // written.
    const auto identity = identifyOpenFile (fd);
    if (!identity.has_value() || !identity->isUnchangedSince (expected))
    {
        whyNot = changedSinceMeasured;
        ::close (fd);
        return nullptr;
    }
    return std::unique_ptr<InPlaceEdit> (new InPlaceEdit (fd, *identity));
}

InPlaceEdit::~InPlaceEdit()
{
    if (fd >= 0)
        ::close (fd);
}

bool InPlaceEdit::write (std::uint64_t offset, const void* bytes, std::size_t size, juce::String& whyNot)
{
    const auto before = identifyOpenFile (fd);
    if (!before.has_value() || !before->isUnchangedSince (last))
    {
        // An earlier write of the same change went where no reader looks (a
        // padding chunk's payload), so nothing a reader sees was written.
        whyNot = anyWritten
                     ? juce::String ("changed while it was being written (still being written?); nothing written")
                     : changedSinceMeasured;
        return false;
    }

    const auto* from = static_cast<const char*> (bytes);
    auto at = static_cast<off_t> (offset);
    // pwrite may take fewer bytes than asked or be interrupted by a signal; the loop carries on
    // from where it stopped.
    while (size > 0)
    {
        const auto written = ::pwrite (fd, from, size, at);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            whyNot = "cannot write it: " + writeError();
            return false;
        }
        from += written;
        at += written;
        size -= static_cast<std::size_t> (written);
    }
    anyWritten = true;
    if (::fsync (fd) != 0)
    {
        whyNot = "cannot flush it to the disk: " + writeError();
        return false;
    }
    // The write itself moved the file's times. Without this new snapshot the next write would take
    // our own change for another program's and refuse.
    if (const auto after = identifyOpenFile (fd))
        last = *after;
    return true;
}

bool InPlaceEdit::finish (juce::String& whyNot)
{
    // Times are left out, as our writes changed them. The length must match, so writes have to
    // stay within the file's original size.
    const auto now = identifyOpenFile (fd);
    if (now.has_value() && now->isSameFileAs (opened) && now->size == opened.size)
        return true;
    whyNot = "changed while its loudness was being written (still being written?): the fields were written, but "
             "the measurement they hold is of a shorter file";
    return false;
}

} // namespace vorlund::analyzer
