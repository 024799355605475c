#include "reading/FolderWalk.h"

#include "reading/AudioFileTypes.h"

#include <algorithm>

namespace vorlund::analyzer
{

namespace
{
// Component by component in natural order, then byte for byte, so that
// names differing only in case still have a fixed order.
bool comesBefore (const juce::StringArray& a, const juce::StringArray& b)
{
    for (int i = 0; i < std::min (a.size(), b.size()); ++i)
    {
        if (const auto natural = a[i].compareNatural (b[i]); natural != 0)
            return natural < 0;
        if (const auto exact = a[i].compare (b[i]); exact != 0)
            return exact < 0;
    }
    return a.size() < b.size();
}

std::vector<juce::String> audioFilesIn (const juce::String& argument, const juce::File& folder)
{
    std::vector<juce::StringArray> relativePaths;
    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::noCycles))
    {
        if (entry.isHidden() || !isAudioFileName (entry.getFile()))
            continue;
        const auto relative = entry.getFile().getRelativePathFrom (folder);
        if (relative.startsWith (".") || relative.contains ("/."))
            continue; // inside a hidden folder
        relativePaths.push_back (juce::StringArray::fromTokens (relative, "/", ""));
    }
    std::sort (relativePaths.begin(), relativePaths.end(), comesBefore);

    const auto prefix = argument.endsWithChar ('/') ? argument : argument + "/";
    std::vector<juce::String> names;
    for (const auto& path : relativePaths)
        names.push_back (prefix + path.joinIntoString ("/"));
    return names;
}
} // namespace

std::vector<FileArgument> expandFolders (const std::vector<juce::String>& arguments)
{
    std::vector<FileArgument> files;
    for (const auto& argument : arguments)
    {
        const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (argument);
        if (argument == "-" || !path.isDirectory()) // "-" is standard input
        {
            files.push_back ({ argument, {} });
            continue;
        }

        const auto inside = audioFilesIn (argument, path);
        if (inside.empty())
            files.push_back ({ argument, "is a folder without audio files" });
        for (const auto& name : inside)
            files.push_back ({ name, {} });
    }
    return files;
}

} // namespace vorlund::analyzer
