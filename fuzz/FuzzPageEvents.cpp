// The page's "hvparam" events: whatever the page (or a page that has been
// tampered with) sends reaches the editor's dispatch as a juce::var.

#include "FuzzCheck.h"
#include "ParameterChecks.h"

#include "PluginProcessor.h"
#include "editor/PageBinds.h"
#include "editor/PageCommands.h"
#include "editor/SiteAddress.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cmath>
#include <limits>

namespace
{
using namespace vorlund::fuzz;

// Texts the choices and switches answer to, and pieces of addresses.
constexpr std::array<const char*, 24> knownTexts{
    { "Stereo", "Mid/Side", "mid side", "Mono",      "Sample", "True-Peak",  "-18",       "-14",
      "-12",    "-8",       "-12 dB",   "Momentary", "Short",  "Integrated", "Broadcast", "Streaming",
      "Hot",    "Dark",     "Light",    "true",      "false",  "1",          "0",         "-0" }
};

constexpr std::array<const char*, 8> schemes{ { "https://", "HTTPS://", "http://", "javascript:", "file://",
                                                "https:", "https:///", "" } };

constexpr std::array<const char*, 8> hostsNearTheSite{
    { VORLUND_SITE_DOMAIN, "www." VORLUND_SITE_DOMAIN, "evil" VORLUND_SITE_DOMAIN, VORLUND_SITE_DOMAIN ".evil.example",
      VORLUND_SITE_DOMAIN "@evil.example", "evil.example@" VORLUND_SITE_DOMAIN, "", "." }
};

template <typename Array>
const typename Array::value_type& pick (FuzzedDataProvider& input, const Array& texts)
{
    return texts[input.ConsumeIntegralInRange<std::size_t> (0, texts.size() - 1)];
}

double specialNumber (FuzzedDataProvider& input)
{
    constexpr std::array<double, 10> numbers{
        { std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), -0.0,
          std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
          std::numeric_limits<double>::lowest(), 0.5, 2147483648.0 }
    };
    return numbers[input.ConsumeIntegralInRange<std::size_t> (0, numbers.size() - 1)];
}

// Whether the bytes are whole UTF-8 characters, none of them zero.
bool isWholeUtf8 (const std::string& bytes)
{
    for (std::size_t i = 0; i < bytes.size();)
    {
        const auto lead = static_cast<unsigned char> (bytes[i]);
        const int continuations = lead == 0     ? -1
                                  : lead < 0x80 ? 0
                                  : lead < 0xc2 ? -1
                                  : lead < 0xe0 ? 1
                                  : lead < 0xf0 ? 2
                                  : lead < 0xf5 ? 3
                                                : -1;
        if (continuations < 0 || i + static_cast<std::size_t> (continuations) >= bytes.size())
            return false;
        for (int k = 1; k <= continuations; ++k)
            if ((static_cast<unsigned char> (bytes[i + static_cast<std::size_t> (k)]) & 0xc0) != 0x80)
                return false;
        i += static_cast<std::size_t> (continuations) + 1;
    }
    return true;
}

// Text as the web view hands it over: whole characters. JUCE takes UTF-8
// unchecked, so bytes that are not whole UTF-8 become one character each.
juce::String textOf (const std::string& bytes)
{
    if (isWholeUtf8 (bytes))
        return juce::String::fromUTF8 (bytes.c_str(), static_cast<int> (bytes.size()));

    std::u32string characters;
    for (const auto byte : bytes)
        if (byte != 0)
            characters.push_back (static_cast<unsigned char> (byte));
    return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::juce_wchar*> (characters.c_str())));
}

juce::String address (FuzzedDataProvider& input)
{
    juce::String text (pick (input, schemes));
    text << pick (input, hostsNearTheSite);
    text << textOf (input.ConsumeRandomLengthString (64));
    return text;
}

juce::var makeValue (FuzzedDataProvider& input, int depth);

juce::var makeObject (FuzzedDataProvider& input, int depth)
{
    auto* object = new juce::DynamicObject();
    juce::var result (object);
    const auto count = input.ConsumeIntegralInRange (0, 6);
    for (int i = 0; i < count && input.remaining_bytes() > 0; ++i)
    {
        const auto key = input.ConsumeBool() ? juce::String (input.ConsumeBool() ? "bind" : "value")
                                             : textOf (input.ConsumeRandomLengthString (16));
        // Setting a key again compares the old value with the new, and JUCE's
        // comparison of a NaN is undefined: a key given twice keeps the last.
        if (key.isNotEmpty())
        {
            object->removeProperty (key);
            object->setProperty (key, makeValue (input, depth + 1));
        }
    }
    return result;
}

juce::var makeValue (FuzzedDataProvider& input, int depth)
{
    switch (input.ConsumeIntegralInRange (0, 12))
    {
        case 0:
            return {};
        case 1:
            return juce::var::undefined();
        case 2:
            return input.ConsumeBool();
        case 3:
            return input.ConsumeIntegral<int>();
        case 4:
            return input.ConsumeIntegral<juce::int64>();
        case 5:
            return input.ConsumeFloatingPoint<double>();
        case 6:
            return specialNumber (input);
        case 7:
            return textOf (input.ConsumeRandomLengthString (1'000'000));
        case 8:
            return juce::String (pick (input, vorlund::binds::all).name);
        case 9:
            return juce::String (pick (input, knownTexts));
        case 10:
            return address (input);
        case 11:
        {
            juce::Array<juce::var> array;
            const auto count = depth < 4 ? input.ConsumeIntegralInRange (0, 4) : 0;
            for (int i = 0; i < count && input.remaining_bytes() > 0; ++i)
                array.add (makeValue (input, depth + 1));
            return array;
        }
        default:
            return depth < 4 ? makeObject (input, depth) : juce::var();
    }
}

// An event as the page sends it ({bind, value}), with keys missing, extra
// keys, or something that is no object at all.
juce::var makeEvent (FuzzedDataProvider& input)
{
    if (input.ConsumeIntegralInRange (0, 7) == 0)
        return makeValue (input, 0);

    auto* object = new juce::DynamicObject();
    juce::var event (object);
    if (input.ConsumeIntegralInRange (0, 7) != 0)
        object->setProperty ("bind", input.ConsumeBool() ? juce::var (pick (input, vorlund::binds::all).name)
                                                         : makeValue (input, 1));
    if (input.ConsumeIntegralInRange (0, 7) != 0)
        object->setProperty ("value", makeValue (input, 1));
    if (input.ConsumeIntegralInRange (0, 3) == 0)
        object->setProperty (textOf (input.ConsumeRandomLengthString (16)) + "_", makeValue (input, 1));
    return event;
}

// What the browser may be asked to open: https, a bare host that is the
// site's domain or below it, and nothing a shell or a URL parser could take
// for something else: the browser starts through /bin/sh with the address in
// double quotes, where only " $ ` and \ are special. Written apart from the
// product's own check.
bool isOpenable (const juce::String& address)
{
    const juce::String scheme ("https://");
    if (!address.startsWithIgnoreCase (scheme))
        return false;

    for (auto c : address)
        if (c <= 0x20 || c >= 0x7f || juce::String ("\"`$\\<>{}|^").containsChar (c))
            return false;

    const auto rest = address.substring (scheme.length());
    auto end = rest.length();
    for (auto stop : { '/', '?', '#' })
        if (const auto at = rest.indexOfChar (stop); at >= 0)
            end = juce::jmin (end, at);

    const auto authority = rest.substring (0, end);
    if (authority.containsChar ('@'))
        return false;

    const auto host = authority.upToFirstOccurrenceOf (":", false, false).toLowerCase();
    const auto port = authority.fromFirstOccurrenceOf (":", false, false);
    if (!port.containsOnly ("0123456789"))
        return false;

    const juce::String domain (VORLUND_SITE_DOMAIN);
    return host == domain || (host.endsWith ("." + domain) && !host.startsWithChar ('.') && !host.contains (".."));
}

struct Harness
{
    Harness() { defaultValues = vorlund::fuzz::readValues (processor.parameters); }

    juce::ScopedJuceInitialiser_GUI gui;
    VorlundProcessor processor;
    ParameterValues defaultValues;
};

Harness& harness()
{
    static Harness instance;
    return instance;
}

void resetToDefaults (VorlundProcessor& processor)
{
    for (auto* param : processor.getParameters())
        param->setValueNotifyingHost (param->getDefaultValue());
}

// Dispatches one event and checks what it may have changed.
void dispatchAndCheck (const juce::var& event, juce::AudioProcessorValueTreeState& parameters,
                       const vorlund::commands::PageActions& actions, const int& actionsCalled)
{
    // JUCE's text of a NaN is undefined behaviour; a NaN names no bind.
    const auto bindValue = event.getProperty ("bind", {});
    const bool isNaN = bindValue.isDouble() && std::isnan (static_cast<double> (bindValue));
    const auto* bind = isNaN ? nullptr : vorlund::commands::findBind (bindValue.toString());

    const auto before = readValues (parameters);
    const auto actionsBefore = actionsCalled;
    vorlund::commands::dispatch (event, parameters, actions);

    checkParameters (parameters, "after an event");
    checkUnchanged (before, readValues (parameters), bind != nullptr ? bind->parameterId : nullptr,
                    bind != nullptr ? "an event for another parameter" : "an event with an unknown bind");
    if (bind == nullptr || !vorlund::binds::isAction (bind->kind))
        require (actionsCalled == actionsBefore, "an event that is no action called one");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& h = harness();
    auto& parameters = h.processor.parameters;
    resetToDefaults (h.processor);
    checkUnchanged (h.defaultValues, readValues (parameters), nullptr, "resetting to the defaults");

    int actionsCalled = 0;
    vorlund::commands::PageActions actions;
    actions.resetPeakHold = [&actionsCalled] { ++actionsCalled; };
    actions.openManual = [&actionsCalled] { ++actionsCalled; };
    // The editor's own gate, with the browser replaced by the check.
    actions.openWebsite = [&actionsCalled] (const juce::String& url)
    {
        ++actionsCalled;
        if (vorlund::site::isSiteAddress (url, VORLUND_SITE_DOMAIN))
            require (isOpenable (url), "the browser would open " + url.substring (0, 200).toStdString());
    };

    // JSON text is what the page itself sends: an event, or a list of them.
    // The seeds are written that way; anything else builds events from the bytes.
    if (size > 0 && (data[0] == '{' || data[0] == '['))
    {
        const auto parsed = juce::JSON::parse (textOf (std::string (reinterpret_cast<const char*> (data), size)));
        if (auto* list = parsed.getArray())
        {
            for (const auto& event : *list)
                dispatchAndCheck (event, parameters, actions, actionsCalled);
        }
        else
        {
            dispatchAndCheck (parsed, parameters, actions, actionsCalled);
        }
        return 0;
    }

    FuzzedDataProvider input (data, size);
    for (int events = 0; events < 16 && input.remaining_bytes() > 0; ++events)
        dispatchAndCheck (makeEvent (input), parameters, actions, actionsCalled);
    return 0;
}
