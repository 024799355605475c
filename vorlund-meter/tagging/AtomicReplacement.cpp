#include "tagging/AtomicReplacement.h"

#include "files/ResolvedPath.h"
#include "files/TemporaryFiles.h"
#include "tagging/ExtendedAttributes.h"
#include "tagging/WriteChecks.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vorlund::analyzer
{

namespace
{
juce::String systemError() { return std::strerror (errno); }

bool writeAll (int fd, const char* bytes, std::size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<std::size_t> (written);
    }
    return true;
}
// Whether another program holds the file open for writing: a recorder that
// writes only every so often leaves no trace in the file's identity between
// two writes, yet everything it writes after the rename goes into the old
// inode, which no name leads to any more. The kernel grants a read lease
// only on a file that nobody has open for writing; a file system or a user
// that cannot take one leaves the question open (false).
bool openForWritingElsewhere (int readOnlyFd)
{
    // A lease broken while held is announced with SIGIO, which would end the tool.
    static const bool leaseSignalIgnored = std::signal (SIGIO, SIG_IGN) != SIG_ERR;
    juce::ignoreUnused (leaseSignalIgnored);
    if (::fcntl (readOnlyFd, F_SETLEASE, F_RDLCK) == 0)
    {
        ::fcntl (readOnlyFd, F_SETLEASE, F_UNLCK);
        return false;
    }
    return errno == EAGAIN;
}

const juce::String openForWritingRefusal{
    "is open for writing in another program (still being recorded?), which would go on writing into the old "
    "file; nothing written"
};

juce::File resolvedFile (const juce::File& file)
{
    return juce::File (juce::String::fromUTF8 (resolvedPath (file.getFullPathName().toStdString()).c_str()));
}
} // namespace

std::optional<juce::String> whyNotRewrite (const juce::File& file, const FileIdentity& identity)
{
    if (identity.links > 1)
        return whyNotRewriteLinkedFile (identity);
    const auto original = resolvedFile (file);
    const int fd = ::open (original.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt; // begin() says why
    const auto held = openForWritingElsewhere (fd);
    ::close (fd);
    return held ? std::optional<juce::String> (openForWritingRefusal) : std::nullopt;
}

AtomicReplacement::AtomicReplacement (juce::File originalFile, juce::File temporaryFile, int sourceFd, int temporaryFd)
    : original (std::move (originalFile)), temporary (std::move (temporaryFile)), source (sourceFd), fd (temporaryFd)
{
}

std::unique_ptr<AtomicReplacement> AtomicReplacement::begin (const juce::File& file, juce::String& whyNot,
                                                             const std::optional<FileIdentity>& expected)
{
    // Through symbolic links to the file itself, so that the links survive.
    const auto original = resolvedFile (file);
    const auto path = original.getFullPathName();

    const int source = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC);
    struct stat status
    {
    };
    if (source < 0 || ::fstat (source, &status) != 0)
    {
        whyNot = "cannot be opened: " + systemError();
        if (source >= 0)
            ::close (source);
        return nullptr;
    }
    const auto begun = identityOf (status);
    if ((expected.has_value() && !begun.isUnchangedSince (*expected)) || begun.links > 1)
    {
        whyNot = begun.links > 1 ? whyNotRewriteLinkedFile (begun) : changedSinceMeasured;
        ::close (source);
        return nullptr;
    }
    if (openForWritingElsewhere (source))
    {
        whyNot = openForWritingRefusal;
        ::close (source);
        return nullptr;
    }

    // Hidden, so that a folder being scanned at the same time passes it by.
    auto pattern = original.getParentDirectory()
                       .getChildFile ("." + original.getFileName() + ".vorlund-XXXXXX")
                       .getFullPathName()
                       .toStdString();
    const int fd = createTemporaryFile (pattern, O_CLOEXEC); // removed on a signal
    if (fd < 0)
    {
        whyNot = "cannot write beside it: " + systemError();
        ::close (source);
        return nullptr;
    }

    std::unique_ptr<AtomicReplacement> replacement (
        new AtomicReplacement (original, juce::File (juce::String::fromUTF8 (pattern.c_str())), source, fd));
    replacement->begun = begun;

    // The new file takes the place of the old one, so it takes its access too.
    if (::fchmod (fd, status.st_mode & 07777) != 0)
    {
        whyNot = "cannot give the new file the permissions of the old one: " + systemError();
        return nullptr;
    }
    // Only the superuser may give a file away; anyone else already owns both.
    if (::fchown (fd, status.st_uid, status.st_gid) != 0)
    {
        if (errno != EPERM)
        {
            whyNot = "cannot give the new file the owner of the old one: " + systemError();
            return nullptr;
        }
        struct stat made
        {
        };
        if (::fstat (fd, &made) == 0 && (made.st_uid != status.st_uid || made.st_gid != status.st_gid))
            replacement->lost.add ("its owner (user " + juce::String (status.st_uid) + ", group "
                                   + juce::String (status.st_gid) + "): " + systemError());
    }
    // After the owner and the mode, which setting an ACL would otherwise see changed.
    replacement->lost.addArray (copyExtendedAttributes (source, fd));
    return replacement;
}

AtomicReplacement::~AtomicReplacement()
{
    if (fd >= 0)
        ::close (fd);
    if (source >= 0)
        ::close (source);
    if (!committed)
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        forgetTemporaryFile (temporary.getFullPathName().toStdString());
    }
}

bool AtomicReplacement::write (const void* bytes, std::size_t size, juce::String& whyNot)
{
    if (writeAll (fd, static_cast<const char*> (bytes), size))
        return true;
    whyNot = "cannot write the new file: " + systemError();
    return false;
}

bool AtomicReplacement::copyFromOriginal (std::uint64_t from, std::uint64_t length, juce::String& whyNot)
{
    auto offset = static_cast<off_t> (from);

    // In the kernel where it can (and shared on file systems that share blocks).
    while (length > 0)
    {
        const auto copied = ::copy_file_range (source, &offset, fd, nullptr, length, 0);
        if (copied > 0)
        {
            length -= static_cast<std::uint64_t> (copied);
            continue;
        }
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied == 0)
        {
            whyNot = "the file became shorter while it was being copied";
            return false;
        }
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
            break; // copied by hand below
        whyNot = "cannot write the new file: " + systemError();
        return false;
    }

    std::vector<char> buffer (1 << 20);
    while (length > 0)
    {
        const auto wanted = static_cast<std::size_t> (std::min<std::uint64_t> (length, buffer.size()));
        const auto got = ::pread (source, buffer.data(), wanted, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            whyNot = got == 0 ? juce::String ("the file became shorter while it was being copied")
                              : "cannot read it: " + systemError();
            return false;
        }
        if (!write (buffer.data(), static_cast<std::size_t> (got), whyNot))
            return false;
        offset += got;
        length -= static_cast<std::uint64_t> (got);
    }
    return true;
}

bool AtomicReplacement::originalUnchanged (juce::String& whyNot) const
{
    // The open file, and the name that is about to be replaced, are both still the one read.
    const auto now = identifyOpenFile (source);
    const auto named = identifyFile (original);
    if (!now.has_value() || !now->isUnchangedSince (begun) || !named.has_value() || !named->isSameFileAs (begun))
    {
        whyNot = "changed while it was being written (still being written?); nothing written";
        return false;
    }
    // A program may have opened it for writing during the copy.
    if (openForWritingElsewhere (source))
    {
        whyNot = openForWritingRefusal;
        return false;
    }
    return true;
}

bool AtomicReplacement::commit (juce::String& whyNot)
{
    if (::fsync (fd) != 0)
    {
        whyNot = "cannot flush the new file to the disk: " + systemError();
        return false;
    }
    const int closed = ::close (fd);
    fd = -1;
    if (closed != 0)
    {
        whyNot = "cannot write the new file: " + systemError();
        return false;
    }
    // As late as can be: the copy and the flush take time for a long file.
    if (!originalUnchanged (whyNot))
        return false;
    if (::rename (temporary.getFullPathName().toRawUTF8(), original.getFullPathName().toRawUTF8()) != 0)
    {
        whyNot = "cannot put the new file in place: " + systemError();
        return false;
    }
    forgetTemporaryFile (temporary.getFullPathName().toStdString());
    committed = true;

    // The rename itself lives in the folder.
    const int folder =
        ::open (original.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0)
    {
        const bool synced = ::fsync (folder) == 0;
        ::close (folder);
        if (!synced)
        {
            whyNot = "replaced, but the folder could not be flushed to the disk: " + systemError();
            return false;
        }
    }
    return true;
}

} // namespace vorlund::analyzer
