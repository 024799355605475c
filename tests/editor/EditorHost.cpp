// A small plug-in host for the session tests. It loads the plug-in through
// JUCE's hosting, plays audio through it on a thread of its own, shows its
// editor in a window, prints "open", and then follows commands on standard
// input, one per line:
//   close   closes the editor, then prints "closed"
//   quit    ends the process (as does the end of standard input)
//
//   vorlund_editor_host <plug-in bundle>
#include "PlayingAudio.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>
#include <string>
#include <thread>

namespace
{
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& bundle, double sampleRate, int blockSize)
{
    juce::AudioPluginFormatManager manager;
    manager.addDefaultFormats();

    for (auto* format : manager.getFormats())
    {
        if (!format->fileMightContainThisPluginType (bundle))
            continue;

        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, bundle);
        if (found.isEmpty())
            continue;

        juce::String error;
        auto instance = manager.createPluginInstance (*found[0], sampleRate, blockSize, error);
        if (instance == nullptr)
            std::cerr << "could not load " << bundle << ": " << error << std::endl;
        return instance;
    }

    std::cerr << "no plug-in in " << bundle << std::endl;
    return nullptr;
}

juce::JUCEApplicationBase* noApplication() { return nullptr; }
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: vorlund_editor_host <plug-in bundle>" << std::endl;
        return 2;
    }

    // As an application, JUCE installs its X error handler, which ignores
    // errors as desktop hosts do, instead of Xlib's default, which ends the
    // process on any error (a window property set before a window manager
    // runs, a plug-in window that has gone).
    juce::JUCEApplicationBase::createInstance = &noApplication;
    juce::ScopedJuceInitialiser_GUI gui;
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    auto plugin = loadPlugin (juce::File (argv[1]).getFullPathName(), sampleRate, blockSize);
    if (plugin == nullptr)
        return 1;

    plugin->prepareToPlay (sampleRate, blockSize);
    auto audio = std::make_unique<vorlund::test::PlayingAudio> (*plugin, blockSize);

    auto window = std::make_unique<juce::DocumentWindow> ("Vorlund host", juce::Colours::black, 0);
    window->setContentOwned (plugin->createEditorIfNeeded(), true);
    window->setTopLeftPosition (0, 0);
    window->setVisible (true);
    std::cout << "open" << std::endl;

    std::thread commands (
        [&window]
        {
            std::string line;
            while (std::getline (std::cin, line) && line != "quit")
            {
                if (line == "close")
                {
                    juce::MessageManager::callAsync (
                        [&window]
                        {
                            window.reset();
                            std::cout << "closed" << std::endl;
                        });
                }
            }
            juce::MessageManager::callAsync ([] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
        });

    juce::MessageManager::getInstance()->runDispatchLoop();
    commands.join();

    window.reset();
    audio.reset();
    plugin->releaseResources();
    plugin.reset();
    return 0;
}
