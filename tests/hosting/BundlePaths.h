#pragma once

#include <juce_core/juce_core.h>

// The plug-in bundles the hosting tests load: the build's own, unless the
// command line names others (--vst3=PATH, --lv2=PATH), such as the bundles of
// a package unpacked into a staging folder.
namespace vorlund::hosting
{

// The bundle of a format ("VST3" or "LV2").
juce::String bundlePath (const juce::String& format);

// Takes --vst3=PATH and --lv2=PATH out of the arguments; returns false, with a
// message on standard error, for any other argument.
bool takeBundleArguments (int argc, char** argv);

} // namespace vorlund::hosting
