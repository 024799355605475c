#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <ostream>

// Finds the installed PDF manual: a machine-wide installation wins over a
// per-user one.
namespace vorlund::manual
{

// "<product> User Manual.pdf".
juce::String fileName (const juce::String& productName);

// <application-data folder>/Application Support/HALVORIN/Documentation/<file name>.
juce::File candidateIn (const juce::File& applicationDataFolder, const juce::String& productName);

// The first candidate that exists as a file, or File() when there is none.
juce::File find (const juce::File& machineFolder, const juce::File& userFolder, const juce::String& productName);

// Opens the manual found under the two folders with `openFile`; without one, writes a
// single line to `errors` and opens nothing. Returns whether one was found.
bool open (const juce::File& machineFolder, const juce::File& userFolder, const juce::String& productName,
           const std::function<void (const juce::File&)>& openFile, std::ostream& errors);

} // namespace vorlund::manual
