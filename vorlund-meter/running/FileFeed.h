#pragma once

#include "CommandLine.h"

#include <juce_core/juce_core.h>

#include <deque>
#include <fstream>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

namespace vorlund::analyzer
{

// One file of the run, as the command line or the list named it.
struct ListedFile
{
    std::string path;          // its bytes as given (for a folder's file, the folder joined with the path inside)
    juce::String name;         // as the reports name it
    juce::String error;        // why it is not analysed; empty when it is to be
    bool nameIsUtf8 = true;    // false: `name` shows the bytes that are not UTF-8 as U+FFFD
    bool listedBefore = false; // the same path came earlier in the run
};

// The files of a run, one at a time: the command line's, then the lines of
// --files-from, every folder standing for the audio files in it, and of those
// only this worker's share (--shard). Only the paths seen so far are kept
// (to tell a file listed twice), never the list.
class FileFeed
{
public:
    FileFeed (const MeterOptions& options, std::istream* standardInput);

    // Opens the --files-from list; false, with the reason, when it cannot be read.
    bool open (juce::String& whyNot);

    std::optional<ListedFile> next();

    // After the last file: whether the list was read to its end.
    bool readToItsEnd() const { return list == nullptr || !list->bad(); }

private:
    std::optional<std::string> nextPathGiven();
    void expand (const std::string& path);

    const MeterOptions& options;
    std::istream* standardInput;
    std::size_t nextArgument = 0;
    std::unique_ptr<std::ifstream> listFile;
    std::istream* list = nullptr;
    std::deque<ListedFile> expanded;
    std::unordered_set<std::string> seen;
};

} // namespace vorlund::analyzer
