#include "files/OutputFile.h"

#include "files/ResolvedPath.h"
#include "files/TemporaryFiles.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <streambuf>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlund::analyzer
{

namespace
{
juce::String errorText (int number) { return std::strerror (number); }

// The permissions a new file gets from open(), 0666 less the umask, which
// can only be read by setting it: done while no other thread makes files.
mode_t newFileMode()
{
    const auto mask = ::umask (022);
    ::umask (mask);
    return 0666 & ~mask;
}

} // namespace

class OutputFile::Buffer : public std::streambuf
{
public:
    explicit Buffer (OutputFile& ownerFile) : owner (ownerFile)
    {
        setp (storage.data(), storage.data() + storage.size());
    }

protected:
    int_type overflow (int_type c) override
    {
        if (!drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type (c, traits_type::eof()))
        {
            *pptr() = traits_type::to_char_type (c);
            pbump (1);
        }
        return traits_type::not_eof (c);
    }

    int sync() override { return drain() ? 0 : -1; }

private:
    bool drain()
    {
        const auto size = static_cast<std::size_t> (pptr() - pbase());
        setp (storage.data(), storage.data() + storage.size());
        return size == 0 || owner.write (storage.data(), size);
    }

    OutputFile& owner;
    std::array<char, 1 << 16> storage{};
};

OutputFile::OutputFile (juce::File destinationFile, std::string temporaryPath, int descriptor)
    : target (std::move (destinationFile)), temporary (std::move (temporaryPath)), fd (descriptor)
{
}

juce::String OutputFile::whyNotReplace (const juce::File& destination)
{
    const auto given = destination.getFullPathName().toStdString();
    struct stat existing
    {
    };
    if (::stat (given.c_str(), &existing) != 0 || !S_ISREG (existing.st_mode))
        return {};

    // A file its owner made read-only is not replaced behind their back, by
    // the superuser either, whom access() would let through.
    if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return juce::String::formatted ("it has no write permission (mode %04o)", existing.st_mode & 07777u);
    if (::access (given.c_str(), W_OK) != 0)
        return errorText (errno);
    return {};
}

std::unique_ptr<OutputFile> OutputFile::create (const juce::File& destination, juce::String& whyNot)
{
    const auto given = destination.getFullPathName().toStdString();

    // A device or a pipe: written where it is, never replaced.
    struct stat existing
    {
    };
    const bool exists = ::stat (given.c_str(), &existing) == 0;
    if (exists && S_ISDIR (existing.st_mode))
    {
        whyNot = "it is a folder";
        return nullptr;
    }
    if (exists && !S_ISREG (existing.st_mode))
    {
        const int fd = ::open (given.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
        {
            whyNot = errorText (errno);
            return nullptr;
        }
        return std::unique_ptr<OutputFile> (new OutputFile (destination, {}, fd));
    }

    if (exists)
        if (whyNot = whyNotReplace (destination); whyNot.isNotEmpty())
            return nullptr;

    const auto resolved = juce::File (juce::String::fromUTF8 (resolvedPath (given).c_str()));
    const auto folder = resolved.getParentDirectory();
    struct stat folderStatus
    {
    };
    if (::stat (folder.getFullPathName().toRawUTF8(), &folderStatus) != 0)
    {
        whyNot = errno == ENOENT ? "its folder " + folder.getFullPathName() + " does not exist"
                                 : "its folder " + folder.getFullPathName() + " cannot be read: " + errorText (errno);
        return nullptr;
    }
    if (!S_ISDIR (folderStatus.st_mode))
    {
        whyNot = folder.getFullPathName() + " is not a folder";
        return nullptr;
    }

    // Hidden, so that a folder being scanned at the same time passes it by.
    auto pattern =
        folder.getChildFile ("." + resolved.getFileName() + ".vorlund-XXXXXX").getFullPathName().toStdString();
    const int fd = createTemporaryFile (pattern, O_CLOEXEC);
    if (fd < 0)
    {
        whyNot = "cannot write in its folder: " + errorText (errno);
        return nullptr;
    }
    std::unique_ptr<OutputFile> output (new OutputFile (resolved, pattern, fd));

    // What replaces a file keeps its access and owner, as writing over it would;
    // a new one gets what any new file gets.
    const auto mode = exists ? existing.st_mode & 07777 : newFileMode();
    if (::fchmod (fd, mode) != 0 || (exists && ::fchown (fd, existing.st_uid, existing.st_gid) != 0 && errno != EPERM))
    {
        whyNot = "cannot give it its permissions: " + errorText (errno);
        return nullptr;
    }
    return output;
}

OutputFile::~OutputFile()
{
    if (fd >= 0)
        ::close (fd);
    if (!committed && !temporary.empty())
    {
        ::unlink (temporary.c_str());
        forgetTemporaryFile (temporary);
    }
}

bool OutputFile::write (const void* bytes, std::size_t size)
{
    if (firstFailure.isNotEmpty())
        return false;
    const auto* next = static_cast<const char*> (bytes);
    while (size > 0)
    {
        const auto written = ::write (fd, next, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            firstFailure = errorText (written < 0 ? errno : EIO);
            return false;
        }
        next += written;
        size -= static_cast<std::size_t> (written);
    }
    return true;
}

std::ostream& OutputFile::stream()
{
    if (bufferedStream == nullptr)
    {
        buffer = std::make_unique<Buffer> (*this);
        bufferedStream = std::make_unique<std::ostream> (buffer.get());
    }
    return *bufferedStream;
}

bool OutputFile::commit (juce::String& whyNot)
{
    if (bufferedStream != nullptr)
        bufferedStream->flush();
    const auto fail = [this, &whyNot] (const juce::String& why)
    {
        whyNot = firstFailure.isNotEmpty() ? firstFailure : why;
        return false;
    };
    if (firstFailure.isNotEmpty())
        return fail ({});

    // A pipe or device: nothing to flush to a disk or put in place.
    if (temporary.empty())
    {
        const int closed = ::close (std::exchange (fd, -1));
        return closed == 0 || fail (errorText (errno));
    }

    if (::fsync (fd) != 0)
        return fail ("cannot flush it to the disk: " + errorText (errno));
    if (::close (std::exchange (fd, -1)) != 0)
        return fail (errorText (errno));
    if (::rename (temporary.c_str(), target.getFullPathName().toRawUTF8()) != 0)
        return fail ("cannot put it in place: " + errorText (errno));
    forgetTemporaryFile (temporary);
    committed = true;

    // The rename lives in the folder; a folder that cannot be flushed
    // (some network file systems) still holds the complete file.
    const int folder =
        ::open (target.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0)
    {
        ::fsync (folder);
        ::close (folder);
    }
    return true;
}

} // namespace vorlund::analyzer
