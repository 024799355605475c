/*
 * Looks for the PDF manual by turning a set of folders into an ordered list of paths and taking
 * the first that exists as a file. The folders, the opening callback and the error stream all come
 * from the caller, so the search itself depends on nothing but the disk.
 */
#include "ManualSearch.h"

namespace vorlund::manual
{

Folders systemFolders (const juce::String& productName)
{
    using juce::File;
    Folders folders{ File::getSpecialLocation (File::commonApplicationDataDirectory),
                     File::getSpecialLocation (File::userApplicationDataDirectory),
                     {} };
#if JUCE_LINUX
    // On other systems this folder stays empty, and candidates then skips it.
    folders.packageDocs = File ("/usr/share/doc").getChildFile (productName.toLowerCase());
#endif
    return folders;
}

juce::String fileName (const juce::String& productName) { return productName + " User Manual.pdf"; }

juce::File candidateIn (const juce::File& applicationDataFolder, const juce::String& productName)
{
    // On macOS JUCE's application-data locations are the Library folders themselves, so
    // "Application Support" has to be added here.
    return applicationDataFolder.getChildFile ("Application Support")
        .getChildFile ("HALVORIN")
        .getChildFile ("Documentation")
        .getChildFile (fileName (productName));
}

juce::Array<juce::File> candidates (const Folders& folders, const juce::String& productName)
{
    juce::Array<juce::File> files;
    // The list order decides which copy wins in find, so the machine-wide folder must come first.
    for (const auto& folder : { folders.machineData, folders.userData })
        if (folder != juce::File())
            files.add (candidateIn (folder, productName));
    if (folders.packageDocs != juce::File())
        files.add (folders.packageDocs.getChildFile (fileName (productName)));
    return files;
}

juce::File find (const Folders& folders, const juce::String& productName)
{
    // A folder carrying the manual's name is not the manual.
    for (const auto& candidate : candidates (folders, productName))
        if (candidate.existsAsFile())
            return candidate;
    return {};
}

bool open (const Folders& folders, const juce::String& productName,
           const std::function<void (const juce::File&)>& openFile, std::ostream& errors)
{
    // An empty File stands for "not found". The callback is invoked without a test, so it must not
    // be empty.
    const auto manual = find (folders, productName);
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
