#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vorlund::analyzer
{

// Where --plot PATH puts the graphs: PATH itself when it names a file, or,
// when PATH is a folder (an existing one, one ending in '/' or a name without
// an extension), each programme gets a PNG there
// named after its file ("mix.wav" -> "mix.png"; a second "mix.flac" ->
// "mix-2.png"; standard input, "-" -> "standard-input.png"). Relative paths
// are taken from the working folder.
bool plotPathIsFolder (const juce::String& plotPath);

// Makes sure, before anything is measured, that the graphs can go where
// --plot PATH says: the folder of a file named must exist; a folder must
// exist, or end in '/' and have a folder that exists, when it is made (only
// that one level: a mistyped path makes no tree of folders). Empty when
// ready, else the reason (one clause).
juce::String preparePlotDestination (const juce::String& plotPath);

std::vector<juce::File> plotFilesFor (const juce::String& plotPath, const std::vector<juce::String>& programmeNames);

} // namespace vorlund::analyzer
