#pragma once

#include "FuzzCheck.h"

#include <juce_core/juce_core.h>

namespace vorlund::fuzz
{

// A folder of the run's own for the files a target writes its inputs into,
// made at the first input and removed when the run ends.
inline const juce::File& fuzzFolder (const char* prefix)
{
    struct Folder
    {
        explicit Folder (const char* name) : folder (juce::File::createTempFile (name))
        {
            require (folder.createDirectory().wasOk(), "cannot make the temporary folder");
        }
        ~Folder() { folder.deleteRecursively(); }

        juce::File folder;
    };
    static Folder instance (prefix);
    return instance.folder;
}

} // namespace vorlund::fuzz
