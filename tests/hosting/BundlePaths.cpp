#include "BundlePaths.h"

#include <iostream>
#include <map>

namespace vorlund::hosting
{
namespace
{
std::map<juce::String, juce::String>& bundles()
{
    static std::map<juce::String, juce::String> paths{ { "VST3", VORLUND_VST3_PATH }, { "LV2", VORLUND_LV2_PATH } };
    return paths;
}
} // namespace

juce::String bundlePath (const juce::String& format) { return bundles()[format]; }

bool takeBundleArguments (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        if (argument.startsWith ("--vst3="))
            bundles()["VST3"] = argument.fromFirstOccurrenceOf ("=", false, false);
        else if (argument.startsWith ("--lv2="))
            bundles()["LV2"] = argument.fromFirstOccurrenceOf ("=", false, false);
        else
        {
            std::cerr << "unknown argument " << argument << " (wanted --vst3=PATH, --lv2=PATH or gtest flags)\n";
            return false;
        }
    }
    return true;
}

} // namespace vorlund::hosting
