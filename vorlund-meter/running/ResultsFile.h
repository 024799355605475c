#pragma once

#include "running/FileFeed.h"
#include "running/FileStamp.h"
#include "running/ResultLine.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vorlund::analyzer
{

// --results PATH: one JSON object a line for each file, appended as soon as
// the file is done, each line with a single write, so that a run that is
// killed leaves at most its last line torn. A run given a results file that
// already holds a file, with the same path, size and modification time, skips
// it: a killed worker started again resumes where it was.
class ResultsFile
{
public:
    ResultsFile() = default;
    ~ResultsFile();
    ResultsFile (const ResultsFile&) = delete;
    ResultsFile& operator= (const ResultsFile&) = delete;

    // Opens the file for appending, creating it, and takes it for this run
    // alone; reads the files it holds, and cuts off a torn last line. False,
    // with the reason, when it cannot; `notices` says what was cut or passed over.
    bool open (const juce::String& path, juce::String& whyNot, juce::StringArray& notices);

    // The line the file already has, for the file as it is now; null when
    // it has none and is to be measured.
    const ResultRecord* held (const ListedFile& file) const;

    // Appends a line (without its line end); safe from any thread. False
    // when it could not be written whole.
    bool append (const juce::String& line);

    bool allWritten() const { return !writeFailed.load(); }

private:
    struct Held
    {
        std::optional<ResultRecord> measured; // the last line of the file measured (or refused)
        std::optional<ResultRecord> noted;    // the last line of it as listed twice
    };

    bool readHeld (const juce::String& path, juce::StringArray& notices, off_t& wholeLinesEnd);

    int descriptor = -1;
    std::unordered_map<std::string, Held> lines;
    std::mutex writing;
    std::atomic<bool> writeFailed{ false };
};

} // namespace vorlund::analyzer
