#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

namespace vorlund
{

// The editor's web view, which also says when it has finished loading a page,
// so that the editor can wire up a page that arrives late or comes back.
class PageWebView : public juce::WebBrowserComponent
{
public:
    using juce::WebBrowserComponent::WebBrowserComponent;

    std::function<void()> onPageFinishedLoading;

    void pageFinishedLoading (const juce::String&) override
    {
        if (onPageFinishedLoading)
            onPageFinishedLoading();
    }
};

} // namespace vorlund
