#include "ParameterChecks.h"

#include "FuzzCheck.h"

#include <cmath>

namespace vorlund::fuzz
{

namespace
{
std::string describe (const char* context, const juce::String& id, const char* what, float value)
{
    return std::string (context) + ": " + id.toStdString() + " " + what + " (" + std::to_string (value) + ")";
}

// The number of steps of a choice or switch: its plain values are 0 .. count - 1.
int stepCount (const juce::RangedAudioParameter& parameter)
{
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return choice->choices.size();
    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        return 2;
    return 0;
}
} // namespace

ParameterValues readValues (juce::AudioProcessorValueTreeState& parameters)
{
    ParameterValues values;
    for (auto* param : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            values[ranged->getParameterID()] = ranged->convertFrom0to1 (ranged->getValue());
    return values;
}

void checkParameters (juce::AudioProcessorValueTreeState& parameters, const char* context)
{
    for (auto* param : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        require (ranged != nullptr, std::string (context) + ": a parameter without an ID");

        const auto id = ranged->getParameterID();
        const auto normalised = ranged->getValue();
        require (std::isfinite (normalised), describe (context, id, "is not finite", normalised));
        require (normalised >= 0.0f && normalised <= 1.0f, describe (context, id, "is outside 0..1", normalised));

        const auto plain = ranged->convertFrom0to1 (normalised);
        const auto steps = stepCount (*ranged);
        require (steps > 0, describe (context, id, "is neither a choice nor a switch", plain));
        require (plain >= 0.0f && plain <= static_cast<float> (steps - 1),
                 describe (context, id, "is out of range", plain));
        require (juce::exactlyEqual (plain, std::round (plain)), describe (context, id, "is between two steps", plain));

        auto* raw = parameters.getRawParameterValue (id);
        require (raw != nullptr, describe (context, id, "has no raw value", plain));
        require (juce::exactlyEqual (raw->load(), plain),
                 describe (context, id, "has a raw value that differs", raw->load()));
    }
}

void checkUnchanged (const ParameterValues& before, const ParameterValues& after, const char* mayChange,
                     const char* context)
{
    require (before.size() == after.size(), std::string (context) + ": the parameters changed in number");
    for (const auto& [id, value] : before)
    {
        if (mayChange != nullptr && id == mayChange)
            continue;
        const auto found = after.find (id);
        require (found != after.end(), std::string (context) + ": " + id.toStdString() + " went missing");
        require (juce::exactlyEqual (found->second, value), describe (context, id, "changed", found->second));
    }
}

} // namespace vorlund::fuzz
