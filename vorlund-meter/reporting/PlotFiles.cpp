#include "reporting/PlotFiles.h"

#include "files/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlund::analyzer
{

namespace
{
juce::File resolve (const juce::String& path) { return juce::File::getCurrentWorkingDirectory().getChildFile (path); }
} // namespace

bool plotPathIsFolder (const juce::String& plotPath)
{
    const auto file = resolve (plotPath);
    return plotPath.endsWithChar ('/') || file.isDirectory() || file.getFileExtension().isEmpty();
}

juce::String preparePlotDestination (const juce::String& plotPath)
{
    const auto destination = resolve (plotPath);
    const auto unusableFolder = [] (const juce::File& folder) -> juce::String
    {
        if (!folder.exists())
            return "its folder " + folder.getFullPathName() + " does not exist";
        if (!folder.isDirectory())
            return folder.getFullPathName() + " is not a folder";
        if (::access (folder.getFullPathName().toRawUTF8(), W_OK | X_OK) != 0)
            return "cannot write in the folder " + folder.getFullPathName() + ": "
                   + juce::String (std::strerror (errno));
        return {};
    };

    if (!plotPathIsFolder (plotPath))
    {
        if (destination.isDirectory())
            return destination.getFullPathName() + " is a folder";
        if (const auto why = unusableFolder (destination.getParentDirectory()); why.isNotEmpty())
            return why;
        return OutputFile::whyNotReplace (destination);
    }
    if (destination.isDirectory())
        return unusableFolder (destination);
    if (destination.exists())
        return destination.getFullPathName() + " is not a folder";
    if (!plotPath.endsWithChar ('/'))
        return "no folder " + destination.getFullPathName() + " (end it in / to have it made)";
    if (const auto why = unusableFolder (destination.getParentDirectory()); why.isNotEmpty())
        return why;
    if (::mkdir (destination.getFullPathName().toRawUTF8(), 0777) != 0 && errno != EEXIST)
        return "cannot make the folder " + destination.getFullPathName() + ": " + juce::String (std::strerror (errno));
    return {};
}

std::vector<juce::File> plotFilesFor (const juce::String& plotPath, const std::vector<juce::String>& programmeNames)
{
    if (!plotPathIsFolder (plotPath))
        return std::vector<juce::File> (programmeNames.size(), resolve (plotPath));

    const auto folder = resolve (plotPath);
    std::set<juce::String> taken;
    std::vector<juce::File> files;
    for (const auto& name : programmeNames)
    {
        auto stem = name == "-" ? juce::String ("standard-input")
                                : juce::File::createLegalFileName (resolve (name).getFileNameWithoutExtension());
        if (stem.isEmpty())
            stem = "programme";
        auto candidate = stem;
        for (int n = 2; taken.count (candidate.toLowerCase()) > 0; ++n)
            candidate = stem + "-" + juce::String (n);
        taken.insert (candidate.toLowerCase());
        files.push_back (folder.getChildFile (candidate + ".png"));
    }
    return files;
}

} // namespace vorlund::analyzer
