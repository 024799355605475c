#include "PageCommands.h"

#include "ParameterIds.h"

#include <array>
#include <cmath>
#include <string_view>

namespace vorlund::commands
{

namespace
{
enum class Action
{
    none,
    setSwitch,
    setChoice,
    openManual,
    openWebsite,
    resetPeakHold
};

struct Route
{
    std::string_view bind;
    Action action;
    const char* parameterId;
};

// Tested in this order; the first exact match decides.
constexpr std::array<Route, 18> routes{ {
    { "__warmup__", Action::none, nullptr },
    { "show.rms", Action::setSwitch, ids::showRms },
    { "show.peak", Action::setSwitch, ids::showPeak },
    { "mute.0", Action::setSwitch, ids::mute0 },
    { "mute.1", Action::setSwitch, ids::mute1 },
    { "solo.0", Action::setSwitch, ids::solo0 },
    { "solo.1", Action::setSwitch, ids::solo1 },
    { "encoding", Action::setChoice, ids::encoding },
    { "peak.mode", Action::setChoice, ids::peakMode },
    { "vu.ref", Action::setChoice, ids::vuRef },
    { "lufs.mode", Action::setChoice, ids::lufsMode },
    { "target", Action::setChoice, ids::target },
    { "skin", Action::setChoice, ids::skin },
    { "help.tooltips", Action::setSwitch, ids::helpTooltips },
    { "open.manual", Action::openManual, nullptr },
    { "open.url", Action::openWebsite, nullptr },
    // The page follows "help.manual" with an "open.manual" event of its own.
    { "help.manual", Action::none, nullptr },
    { "peak.reset", Action::resetPeakHold, nullptr },
} };

const Route* findRoute (const juce::String& bind)
{
    const auto text = bind.toStdString();
    for (const auto& route : routes)
        if (route.bind == text)
            return &route;
    return nullptr;
}

juce::String keyOf (const juce::String& text, bool byDigits)
{
    return byDigits ? text.retainCharacters ("0123456789-")
                    : text.toLowerCase().retainCharacters ("abcdefghijklmnopqrstuvwxyz");
}

bool isNaN (const juce::var& value) { return value.isDouble() && std::isnan (static_cast<double> (value)); }

void call (const std::function<void()>& action)
{
    if (action)
        action();
}
} // namespace

int matchChoice (const juce::StringArray& choices, const juce::String& text)
{
    const bool byDigits = text.containsAnyOf ("0123456789");
    const auto key = keyOf (text, byDigits);

    for (int i = 0; i < choices.size(); ++i)
        if (keyOf (choices[i], byDigits) == key)
            return i;
    return -1;
}

void setSwitch (juce::AudioProcessorValueTreeState& parameters, const char* parameterId, bool on)
{
    if (auto* parameter = parameters.getParameter (parameterId))
        parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
}

void setChoice (juce::AudioProcessorValueTreeState& parameters, const char* parameterId, const juce::var& value)
{
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (parameterId));
    if (choice == nullptr || choice->choices.isEmpty())
        return;

    // var's own text form: "1" for true, decimal digits for an integer, a
    // decimal point for a fraction (so -12.5 matches no whole-number choice).
    const auto index = matchChoice (choice->choices, value.toString());
    if (index >= 0)
        choice->setValueNotifyingHost (choice->convertTo0to1 (static_cast<float> (index)));
}

void dispatch (const juce::var& payload, juce::AudioProcessorValueTreeState& parameters, const PageActions& actions)
{
    const auto bindValue = payload.getProperty ("bind", {});
    const auto value = payload.getProperty ("value", {});

    // NaN is nothing the page's JSON can carry, and JUCE's text form of it is
    // undefined: such an event is dropped.
    if (isNaN (bindValue) || isNaN (value))
        return;

    const auto bind = bindValue.toString();

    const auto* route = findRoute (bind);
    if (route == nullptr)
        return;

    switch (route->action)
    {
        case Action::none:
            break;
        case Action::setSwitch:
            setSwitch (parameters, route->parameterId, static_cast<double> (value) > 0.5);
            break;
        case Action::setChoice:
            setChoice (parameters, route->parameterId, value);
            break;
        case Action::openManual:
            call (actions.openManual);
            break;
        case Action::openWebsite:
            if (actions.openWebsite)
                actions.openWebsite (value.toString());
            break;
        case Action::resetPeakHold:
            call (actions.resetPeakHold);
            break;
    }
}

} // namespace vorlund::commands
