/*
 * Carries out what the page asks for. dispatch reads the bind name and value from an event, finds
 * the bind in the shared table, and lets its kind select a switch change, a choice change or one
 * of the caller's actions. Parameter changes go through the host notification, so the host learns
 * of them as well.
 */
#include "PageCommands.h"

#include "PageBinds.h"

#include <cmath>

namespace vorlund::commands
{

namespace
{
using binds::Kind;

// Reduces a text to the part that counts in a comparison: "True-Peak" becomes "truepeak", and by
// digits "-14 LUFS" becomes "-14".
juce::String keyOf (const juce::String& text, bool byDigits)
{
    return byDigits ? text.retainCharacters ("0123456789-")
                    : text.toLowerCase().retainCharacters ("abcdefghijklmnopqrstuvwxyz");
}

bool isNaN (const juce::var& value) { return value.isDouble() && std::isnan (static_cast<double> (value)); }

// Calling an empty std::function would throw, so an action that was not supplied is skipped.
void call (const std::function<void()>& action)
{
    if (action)
        action();
}
} // namespace

// The comparison is case-sensitive. The pointer leads into the constant table, so it stays valid
// and nobody has to free it.
const binds::Bind* findBind (const juce::String& name)
{
    for (const auto& bind : binds::all)
        if (name == bind.name)
            return &bind;
    return nullptr;
}

int matchChoice (const juce::StringArray& choices, const juce::String& text)
{
    // The incoming text alone picks the mode, and the choices are then reduced the same way. "-12"
    // against "-18", "-14", "-12", "-8" gives index 2.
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
    // The host works with values from 0 to 1, so index 2 of four choices is sent as 2/3. With no
    // match the parameter keeps its value.
    if (index >= 0)
        choice->setValueNotifyingHost (choice->convertTo0to1 (static_cast<float> (index)));
}

void dispatch (const juce::var& payload, juce::AudioProcessorValueTreeState& parameters, const PageActions& actions)
{
    // A missing property comes back as an empty var, whose text matches no bind.
    const auto bindValue = payload.getProperty ("bind", {});
    const auto value = payload.getProperty ("value", {});

    // NaN is nothing the page's JSON can carry, and JUCE's text form of it is
    // undefined: such an event is dropped.
    if (isNaN (bindValue) || isNaN (value))
        return;

    const auto* bind = findBind (bindValue.toString());
    if (bind == nullptr)
        return;

    switch (bind->kind)
    {
        case Kind::none:
            break;
        case Kind::switchParameter:
            // A boolean true converts to 1 and a missing value to 0, so a switch event without a
            // value turns the switch off.
            setSwitch (parameters, bind->parameterId, static_cast<double> (value) > 0.5);
            break;
        case Kind::choiceParameter:
            setChoice (parameters, bind->parameterId, value);
            break;
        case Kind::openManual:
            call (actions.openManual);
            break;
        case Kind::openWebsite:
            // This action takes an argument, so the test for an empty function is made here
            // instead of in call.
            if (actions.openWebsite)
                actions.openWebsite (value.toString());
            break;
        case Kind::resetPeakHold:
            call (actions.resetPeakHold);
            break;
    }
}

} // namespace vorlund::commands
