#pragma once

#include "PageWebView.h"
#include "PushSchedule.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <optional>

class VorlundProcessor;

// The plug-in's editor: a fixed 1024 x 512 window filled by one web view that
// shows the meter page compiled into the plug-in. A 33 ms timer pushes the
// readings (and, over the first ticks, the bridge wiring and the parameter
// values, later again whenever one changes) into the page; the page's "hvparam" events come back to
// onParamFromJs.
class WebUiEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit WebUiEditor (VorlundProcessor& owner);
    ~WebUiEditor() override;

    void resized() override;
    void timerCallback() override;

    // The web view's resource provider: the embedded page from memory.
    static std::optional<juce::WebBrowserComponent::Resource> provide (const juce::String& path);

    void onParamFromJs (juce::var payload);
    void openManual() const;
    void openWebsite (const juce::String& url) const;
    void syncUiFromParams();

    // How many ticks the push schedule has counted (it stops counting after
    // its last window).
    std::int32_t pushTicks() const noexcept { return schedule.ticks(); }

private:
    void sendParametersIfChanged();
    juce::WebBrowserComponent::Options makeOptions();
    void loadPage();

    VorlundProcessor& processorRef;
    vorlund::PageWebView webView;
    // The tick count and whether the page has been loaded.
    vorlund::PushSchedule schedule;
    // The values the page was last given, to send again only what changed.
    juce::String lastParameterScript;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebUiEditor)
};
