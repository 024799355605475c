#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vorlund::analyzer
{

// One file to analyse, or a folder argument that holds none.
struct FileArgument
{
    juce::String name;  // as the user gave it, or the folder given joined with the path inside it
    juce::String error; // set for a folder without audio files
};

// The arguments with every folder replaced by the audio files inside it and
// its subfolders, by extension (isAudioFileName), in a stable order: path
// components compared in natural order ("Take 2" before "Take 10"), a folder's
// files among its subfolders by name. Hidden files and folders (such as the
// "._" files macOS leaves beside audio copied to other disks) are skipped;
// symbolic links are followed, but never round a loop. Other arguments stay
// as they are, for the analysis to accept or explain.
std::vector<FileArgument> expandFolders (const std::vector<juce::String>& arguments);

} // namespace vorlund::analyzer
