#include "reporting/PlotFiles.h"

#include <set>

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
