#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VorlundProcessor;

// The plug-in's editor: a fixed 1024 x 512 window.
class WebUiEditor : public juce::AudioProcessorEditor
{
public:
    explicit WebUiEditor (VorlundProcessor& owner);
    ~WebUiEditor() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebUiEditor)
};
