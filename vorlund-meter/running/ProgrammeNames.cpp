/*
 * Recognises the two programmes that are not files by comparing names, and resolves file names
 * against the current folder.
 */
#include "running/ProgrammeNames.h"

#include "reading/OpenAudioSource.h"

namespace vorlund::analyzer
{

bool isDemo (const ReportEntry& entry) { return entry.name == demoName; }

bool isStandardInput (const ReportEntry& entry) { return entry.name == standardInputName; }

const juce::String noFileBehindStandardInput{ "standard input leaves no file to read or write the loudness in" };

// An absolute name ignores the current folder.
juce::File fileNamed (const juce::String& name) { return juce::File::getCurrentWorkingDirectory().getChildFile (name); }

} // namespace vorlund::analyzer
