#include "PluginProcessor.h"

// Called by every plug-in format's client to create one processor per instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new VorlundProcessor(); }
