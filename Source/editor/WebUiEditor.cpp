#include "WebUiEditor.h"

#include "BridgeScripts.h"
#include "ManualSearch.h"
#include "PageCommands.h"
#include "PagePath.h"
#include "PluginProcessor.h"
#include "SiteAddress.h"

#include <BinaryData.h>

#include <iostream>

WebUiEditor::WebUiEditor (VorlundProcessor& owner)
    : AudioProcessorEditor (owner), processorRef (owner), webView (makeOptions())
{
    addAndMakeVisible (webView);
    webView.setWantsKeyboardFocus (false);
    webView.onPageFinishedLoading = [this] { schedule.pageFinishedLoading(); };
    setWantsKeyboardFocus (false);

    // Fixed: the page's face is drawn for exactly this size.
    setSize (1024, 512);

    // Ticks from now on, on screen or not; the first ticks also cover a page
    // that never gets loaded by resized().
    startTimer (33);
}

WebUiEditor::~WebUiEditor()
{
    // No tick may reach the web view while it is being destroyed.
    stopTimer();
}

juce::WebBrowserComponent::Options WebUiEditor::makeOptions()
{
    return juce::WebBrowserComponent::Options{}
        .withNativeIntegrationEnabled()
        .withResourceProvider (provide)
        .withEventListener ("hvparam", [this] (const juce::var& payload) { onParamFromJs (payload); });
}

std::optional<juce::WebBrowserComponent::Resource> WebUiEditor::provide (const juce::String& path)
{
    if (!vorlund::page::servesPage (path))
        return std::nullopt;

    const auto* first = reinterpret_cast<const std::byte*> (BinaryData::Vorlund_embed_html);
    return juce::WebBrowserComponent::Resource{
        std::vector<std::byte> (first, first + BinaryData::Vorlund_embed_htmlSize), "text/html"
    };
}

void WebUiEditor::resized()
{
    webView.setBounds (0, 0, getWidth(), getHeight());

    if (schedule.loadOnResize (getPeer() != nullptr))
        loadPage();
}

void WebUiEditor::loadPage() { webView.goToURL (juce::WebBrowserComponent::getResourceProviderRoot()); }

void WebUiEditor::timerCallback()
{
    const auto plan = schedule.nextTick();

    if (plan.loadPage)
        loadPage();
    if (plan.meterScript)
        webView.evaluateJavascript (vorlund::bridge::meterScript (vorlund::bridge::readMeters (processorRef.meters)));
    if (plan.wiringScript)
        webView.evaluateJavascript (vorlund::bridge::wiringScript());
    if (plan.parameterScript)
        syncUiFromParams();
}

void WebUiEditor::syncUiFromParams()
{
    webView.evaluateJavascript (vorlund::bridge::parameterScript (processorRef.parameters));
}

void WebUiEditor::onParamFromJs (juce::var payload)
{
    vorlund::commands::PageActions actions;
    actions.resetPeakHold = [this] { processorRef.meters.resetPeakHold(); };
    actions.openManual = [this] { openManual(); };
    actions.openWebsite = [this] (const juce::String& address) { openWebsite (address); };

    vorlund::commands::dispatch (payload, processorRef.parameters, actions);
}

void WebUiEditor::openManual() const
{
    const auto product = processorRef.getName();
    vorlund::manual::open (
        vorlund::manual::systemFolders (product), product, [] (const juce::File& manual) { manual.startAsProcess(); },
        std::cerr);
}

void WebUiEditor::openWebsite (const juce::String& url) const
{
    if (vorlund::site::isSiteAddress (url, VORLUND_SITE_DOMAIN))
        juce::URL (url).launchInDefaultBrowser();
}
