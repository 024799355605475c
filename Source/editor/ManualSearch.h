#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <ostream>

// Finds the installed PDF manual: a machine-wide installation wins over a
// per-user one, and both over the copy a Linux package puts with its documentation.
namespace vorlund::manual
{

// The folders searched, in this order. An empty File is not searched.
struct Folders
{
    juce::File machineData; // holds Application Support/HALVORIN/Documentation
    juce::File userData;    // holds Application Support/HALVORIN/Documentation
    juce::File packageDocs; // holds the manual itself
};

// The running system's folders. On Linux the package's documentation folder is
// /usr/share/doc/<product in lower case>, since a Debian package must not use /opt.
Folders systemFolders (const juce::String& productName);

// "<product> User Manual.pdf".
juce::String fileName (const juce::String& productName);

// <application-data folder>/Application Support/HALVORIN/Documentation/<file name>.
juce::File candidateIn (const juce::File& applicationDataFolder, const juce::String& productName);

// The files looked for, in search order.
juce::Array<juce::File> candidates (const Folders& folders, const juce::String& productName);

// The first candidate that exists as a file, or File() when there is none.
juce::File find (const Folders& folders, const juce::String& productName);

// Opens the manual found in `folders` with `openFile`; without one, writes a
// single line to `errors` and opens nothing. Returns whether one was found.
bool open (const Folders& folders, const juce::String& productName,
           const std::function<void (const juce::File&)>& openFile, std::ostream& errors);

} // namespace vorlund::manual
