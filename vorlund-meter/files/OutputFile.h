#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <ostream>

namespace vorlund::analyzer
{

// A file the program makes (a CSV table, a graph) that appears under its name
// only once complete: it is written to a hidden temporary beside it
// (".NAME.vorlund-XXXXXX", in the same folder, so that the rename is one
// step), flushed to the disk and renamed over the name on commit(). Until
// then an older file of that name stays as it was; an output dropped before
// commit(), or ended by a signal, takes its temporary with it.
//
// A name that is not a regular file (/dev/null, /dev/stdout, a named pipe, a
// shell's >(...)) is written straight, since a rename would replace the
// device or pipe itself. A symbolic link keeps pointing at the file written.
class OutputFile
{
public:
    // Null with the reason (one clause) when the file cannot be started: its
    // folder does not exist, is not a folder or takes no new file, or the
    // name is a folder. Checks nothing about the disk's space.
    static std::unique_ptr<OutputFile> create (const juce::File& destination, juce::String& whyNot);

    // Why an existing regular file of that name may not be replaced (one
    // made read-only), or empty; create() checks it too.
    static juce::String whyNotReplace (const juce::File& destination);

    ~OutputFile();
    OutputFile (const OutputFile&) = delete;
    OutputFile& operator= (const OutputFile&) = delete;

    // False once a write has failed; the first failure's reason is kept.
    bool write (const void* bytes, std::size_t size);

    // A buffered stream over write(); it goes bad with the first failure.
    std::ostream& stream();

    // The stream's rest, the file to the disk, then the rename. False with
    // the reason of the first failure (a write's, "No space left on
    // device"), the temporary then removed.
    bool commit (juce::String& whyNot);

    // The reason of the first failed write, or empty.
    const juce::String& failure() const noexcept { return firstFailure; }

    const juce::File& destination() const noexcept { return target; }

private:
    class Buffer;

    OutputFile (juce::File destinationFile, std::string temporaryPath, int descriptor);

    juce::File target;
    std::string temporary; // empty when written straight
    int fd = -1;
    bool committed = false;
    juce::String firstFailure;
    std::unique_ptr<Buffer> buffer;
    std::unique_ptr<std::ostream> bufferedStream;
};

} // namespace vorlund::analyzer
