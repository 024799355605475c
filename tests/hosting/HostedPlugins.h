#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>
#include <vector>

// The plug-in loaded as a host loads it, through JUCE's plug-in hosting, and
// the host-side facts the tests and benchmarks read about it.
namespace vorlund::hosting
{

// The first plug-in in the bundle, in the named format ("VST3", "LV2"), or in
// whichever format takes the bundle when the name is empty; nullptr with the
// reason in error. Hosts create plug-ins on the message thread.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& bundle, const juce::String& format,
                                                       double sampleRate, int blockSize, juce::String& error);

// The editor in a window of its own at the given place on the screen, shown
// (on the message thread).
std::unique_ptr<juce::DocumentWindow> showEditor (juce::AudioPluginInstance& plugin, int x, int y);

// The window's X window, to read its pixels from the screen.
unsigned long nativeWindowOf (juce::DocumentWindow& window);

// This process's resident memory, in kB, and its threads by name.
long residentKilobytes();
std::vector<std::string> threadNames();

} // namespace vorlund::hosting
