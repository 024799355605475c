#include "ManualSearch.h"

namespace vorlund::manual
{

juce::String fileName (const juce::String& productName) { return productName + " User Manual.pdf"; }

juce::File candidateIn (const juce::File& applicationDataFolder, const juce::String& productName)
{
    return applicationDataFolder.getChildFile ("Application Support")
        .getChildFile ("HALVORIN")
        .getChildFile ("Documentation")
        .getChildFile (fileName (productName));
}

juce::File find (const juce::File& machineFolder, const juce::File& userFolder, const juce::String& productName)
{
    for (const auto& folder : { machineFolder, userFolder })
    {
        // A folder carrying the manual's name is not the manual.
        const auto candidate = candidateIn (folder, productName);
        if (candidate.existsAsFile())
            return candidate;
    }
    return {};
}

bool open (const juce::File& machineFolder, const juce::File& userFolder, const juce::String& productName,
           const std::function<void (const juce::File&)>& openFile, std::ostream& errors)
{
    const auto manual = find (machineFolder, userFolder, productName);
    if (manual == juce::File())
    {
        errors << "HALVORIN: no local manual found (" << fileName (productName).toStdString() << ")\n";
        errors.flush();
        return false;
    }

    openFile (manual);
    return true;
}

} // namespace vorlund::manual
