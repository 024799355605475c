// Audio files from anywhere: the bytes go to vorlund-meter's own command as a
// file named like a WAV, AIFF or FLAC file or one of the formats FFmpeg reads,
// or as standard input, with or without --json, and measured alone or with
// the loudness a file carries checked (--check-bext) or its writing planned
// (--dry-run, which reads the file's chunks but writes nothing). The
// contents, not the name, decide which reader takes them.

#include "FuzzCheck.h"
#include "FuzzFolder.h"

#include "CommandLine.h"
#include "MeterApp.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace
{
using namespace vorlund::fuzz;

const juce::File& inputFolder() { return fuzzFolder ("vorlund-fuzz-audio"); }

// A whole word of letters, so that "information" holds no "inf".
bool containsWord (const std::string& text, const std::string& word, std::size_t from = 0)
{
    const auto isLetter = [] (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    for (auto at = text.find (word, from); at != std::string::npos; at = text.find (word, at + 1))
    {
        const bool startsWord = at == 0 || !isLetter (text[at - 1]);
        const bool endsWord = at + word.size() >= text.size() || !isLetter (text[at + word.size()]);
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

// A measurement holds numbers only. The text report writes silence as
// "-inf"; nothing else may be infinite, and nothing may be NaN. JSON has
// null for silence and no infinity at all.
void checkMeasurement (const std::string& out, bool json)
{
    require (!out.empty(), "a measured file printed nothing");
    for (const auto* word : { "nan", "NaN", "NAN" })
        require (!containsWord (out, word), "a NaN in the measurement:\n" + out);

    for (auto at = out.find ("inf"); at != std::string::npos; at = out.find ("inf", at + 1))
    {
        if (!containsWord (out.substr (at, 4), "inf"))
            continue;
        require (!json && at > 0 && out[at - 1] == '-', "an infinity in the measurement:\n" + out);
    }
}

void checkErrorLine (const std::string& err, const std::string& path)
{
    const auto prefix = "vorlund-meter: " + path + ": ";
    require (err.rfind (prefix, 0) == 0, "the error does not name the file:\n" + err);
    require (err.size() > prefix.size() + 1, "the error gives no reason:\n" + err);
    require (err.back() == '\n' && err.find ('\n') == err.size() - 1, "the error is not one line:\n" + err);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    // The first byte, counted from '0' so that the seeds start with a digit,
    // picks the name, the report, the way in and what is done with the
    // loudness; the rest is the file.
    const auto choice = static_cast<unsigned> ((data[0] + 256 - '0') % 256);
    constexpr std::array<const char*, 12> extensions{ { ".wav", ".aif", ".flac", ".mp3", ".m4a", ".ogg", ".opus",
                                                        ".mkv", ".mp4", ".mxf", ".ac3", ".ts" } };
    const auto extension = extensions[choice % extensions.size()];
    const bool json = (choice / extensions.size()) % 2 == 1;
    const bool standardInput = (choice / (2 * extensions.size())) % 2 == 1;
    constexpr std::array<std::array<const char*, 2>, 4> loudnessWriting{ { { nullptr, nullptr },
                                                                           { "--check-bext", nullptr },
                                                                           { "--write-bext", "--dry-run" },
                                                                           { "--tag=replaygain", "--dry-run" } } };
    const auto& writing = loudnessWriting[(choice / (4 * extensions.size())) % loudnessWriting.size()];
    const bool writesLoudness = writing[0] != nullptr;

    std::string path = "-";
    std::istringstream in (std::string (reinterpret_cast<const char*> (data + 1), size - 1));
    if (!standardInput)
    {
        const auto file = inputFolder().getChildFile (juce::String ("input") + extension);
        require (file.replaceWithData (data + 1, size - 1), "cannot write the input file");
        path = file.getFullPathName().toStdString();
    }
    std::vector<std::string> arguments;
    if (json)
        arguments.push_back ("--json");
    for (const auto* option : writing)
        if (option != nullptr)
            arguments.push_back (option);
    arguments.push_back (path);

    std::ostringstream out, err;
    const auto status = vorlund::analyzer::runMeter (arguments, { out, err, false, &in }, 1);

    // For looking at what a seed or a finding gives.
    if (std::getenv ("VORLUND_FUZZ_SHOW") != nullptr)
        std::fprintf (stderr, "status %d\n--- out\n%s--- err\n%s", status, out.str().c_str(), err.str().c_str());

    if (err.str().empty())
    {
        require (status == vorlund::analyzer::exitAllAnalysed || status == vorlund::analyzer::exitTargetMissed,
                 "a measured file ended with status " + std::to_string (status));
        checkMeasurement (out.str(), json);
    }
    else
    {
        require (status == vorlund::analyzer::exitBadUsageOrInput,
                 "an unreadable file ended with status " + std::to_string (status));
        checkErrorLine (err.str(), path);
        // The JSON report still lists the file, with its reason. A file that
        // was measured but whose bext could not be checked, or whose loudness
        // could not be written, keeps its text report.
        if (json || (writesLoudness && !out.str().empty()))
            checkMeasurement (out.str(), json);
        else
            require (out.str().empty(), "an unreadable file printed a report:\n" + out.str());
    }
    return 0;
}
