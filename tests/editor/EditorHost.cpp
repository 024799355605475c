// A small plug-in host for the session tests. It loads the plug-in through
// JUCE's hosting, plays audio through it on a thread of its own, shows its
// editor in a window, prints "open", and then follows commands on standard
// input, one per line:
//   close   closes the editor, then prints "closed"
//   quit    ends the process (as does the end of standard input)
//
//   vorlund_editor_host <plug-in bundle>
#include "HostedPlugins.h"
#include "MessageLoopMain.h"
#include "PlayingProcessors.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>
#include <string>
#include <thread>

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: vorlund_editor_host <plug-in bundle>" << std::endl;
        return 2;
    }

    vorlund::test::runAsAnApplication();
    juce::ScopedJuceInitialiser_GUI gui;
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    juce::String error;
    auto plugin = vorlund::hosting::loadPlugin (argv[1], {}, sampleRate, blockSize, error);
    if (plugin == nullptr)
    {
        std::cerr << "could not load " << argv[1] << ": " << error << std::endl;
        return 1;
    }

    plugin->prepareToPlay (sampleRate, blockSize);
    auto audio = std::make_unique<vorlund::test::PlayingProcessors> (*plugin, sampleRate, blockSize);

    auto window = vorlund::hosting::showEditor (*plugin, 0, 0);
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
