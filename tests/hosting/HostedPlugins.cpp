#include "HostedPlugins.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace vorlund::hosting
{

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& bundle, const juce::String& format,
                                                       double sampleRate, int blockSize, juce::String& error)
{
    juce::AudioPluginFormatManager manager;
    manager.addDefaultFormats();
    const auto path = juce::File (bundle).getFullPathName();

    for (auto* pluginFormat : manager.getFormats())
    {
        if (format.isNotEmpty() ? pluginFormat->getName() != format
                                : !pluginFormat->fileMightContainThisPluginType (path))
            continue;

        juce::OwnedArray<juce::PluginDescription> found;
        pluginFormat->findAllTypesForFile (found, path);
        if (found.isEmpty())
            continue;
        return manager.createPluginInstance (*found[0], sampleRate, blockSize, error);
    }

    error = "no plug-in in " + path;
    return nullptr;
}

std::unique_ptr<juce::DocumentWindow> showEditor (juce::AudioPluginInstance& plugin, int x, int y)
{
    auto window = std::make_unique<juce::DocumentWindow> ("Vorlund host", juce::Colours::black, 0);
    // With no window manager a native title bar is no bar at all: the editor
    // sits at the window's own corner.
    window->setUsingNativeTitleBar (true);
    window->setContentOwned (plugin.createEditorIfNeeded(), true);
    window->setTopLeftPosition (x, y);
    window->setVisible (true);
    return window;
}

unsigned long nativeWindowOf (juce::DocumentWindow& window)
{
    return reinterpret_cast<unsigned long> (window.getWindowHandle());
}

long residentKilobytes()
{
    std::ifstream status ("/proc/self/status");
    std::string key;
    while (status >> key)
    {
        if (key == "VmRSS:")
        {
            long kilobytes = 0;
            status >> kilobytes;
            return kilobytes;
        }
        status.ignore (1 << 16, '\n');
    }
    return 0;
}

std::vector<std::string> threadNames()
{
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        std::ifstream comm (task.path() / "comm");
        std::string name;
        std::getline (comm, name);
        names.push_back (name);
    }
    return names;
}

} // namespace vorlund::hosting
