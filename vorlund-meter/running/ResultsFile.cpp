/*
 * Keeps a results file that one run at a time may add to: open locks it, loads the records it
 * holds and cuts off an unfinished last line. After that, held tells whether a file already has a
 * usable record, and append adds a line. open must succeed before append, which writes through the
 * descriptor it sets.
 */
#include "running/ResultsFile.h"

#include "running/ResultLine.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vorlund::analyzer
{

ResultsFile::~ResultsFile()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

bool ResultsFile::open (const juce::String& path, juce::String& whyNot, juce::StringArray& notices)
{
    const auto fail = [&] (const juce::String& what)
    {
        whyNot = path + ": " + what + ": " + juce::String (std::strerror (errno));
        return false;
    };

    // O_APPEND puts each write at the current end, so no seek is needed after the cut below.
    descriptor = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return fail ("cannot open the results file");
    // Two runs appending to one file would each cut the other's lines as torn.
    if (::flock (descriptor, LOCK_EX | LOCK_NB) != 0)
    {
        if (errno == EWOULDBLOCK)
        {
            whyNot = path + ": another run is writing this results file; give each worker a file of its own";
            return false;
        }
        return fail ("cannot lock the results file");
    }

    off_t wholeLinesEnd = 0;
    // Read only once the lock is held, so that a line another run is still writing is not taken
    // for a torn one.
    if (!readHeld (path, notices, wholeLinesEnd))
        return fail ("cannot read the results file");

    const auto end = ::lseek (descriptor, 0, SEEK_END);
    // With whole lines up to byte 200 and a size of 230, the last 30 bytes go.
    if (end > wholeLinesEnd)
    {
        // A line without its line end was cut short by a run that was stopped.
        if (::ftruncate (descriptor, wholeLinesEnd) != 0)
            return fail ("cannot cut off the torn last line of the results file");
        notices.add (path + ": cut off a torn last line ("
                     + juce::String (static_cast<juce::int64> (end - wholeLinesEnd))
                     + " bytes) left by a run that was stopped");
    }
    return true;
}

bool ResultsFile::readHeld (const juce::String& path, juce::StringArray& notices, off_t& wholeLinesEnd)
{
    const auto read = readResultLines (path.toStdString(),
                                       [this] (ResultRecord&& record)
                                       {
                                           // A path may have two records, its measurement and the
                                           // note of a second listing; a later line replaces an
                                           // earlier one of the same kind.
                                           auto& entry = lines[record.path];
                                           (record.listedBefore ? entry.noted : entry.measured) = std::move (record);
                                       });
    wholeLinesEnd = static_cast<off_t> (read.wholeLinesEnd);
    if (read.notResults > 0)
        notices.add (path + ": " + notResultsNotice (read.notResults));
    return read.opened && read.readToEnd;
}

const ResultRecord* ResultsFile::held (const ListedFile& file) const
{
    const auto found = lines.find (file.path);
    if (found == lines.end())
        return nullptr;
    const auto& record = file.listedBefore ? found->second.noted : found->second.measured;
    // A record without a stamp, or whose file has changed size or time since, does not count as
    // held.
    if (!record.has_value() || !record->stamp.has_value() || record->stamp != stampOf (file.path))
        return nullptr;
    return &*record;
}

bool ResultsFile::append (const juce::String& line)
{
    const auto whole = line + "\n";
    const auto* bytes = whole.toRawUTF8();
    auto left = whole.getNumBytesAsUTF8();

    // Held until the whole line is out, so lines from other threads cannot land between two
    // partial writes.
    const std::lock_guard guard (writing);
    while (left > 0)
    {
        // One write for the whole line; a second only when the disk took part of it.
        const auto written = ::write (descriptor, bytes, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            writeFailed = true;
            return false;
        }
        bytes += written;
        left -= static_cast<std::size_t> (written);
    }
    return true;
}

} // namespace vorlund::analyzer
