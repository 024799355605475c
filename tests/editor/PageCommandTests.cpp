/*
 * Feeds hand-built page events through dispatch() into a real processor and checks what comes out:
 * parameter values, host notifications and calls to the page actions. The fixture listens to its
 * own processor, so a test arranges parameters with set(), which empties the notification log,
 * then sends an event and looks at what was recorded. Tests of rejected events share a helper that
 * compares snapshots of the parameters taken before and after the send. The last two tests need no
 * processor: one pins down how JUCE's JSON parser reads negative numbers, the other calls
 * matchChoice() directly.
 */
#include "ParameterIds.h"
#include "PluginProcessor.h"
#include "editor/PageCommands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace
{
using vorlund::commands::dispatch;
namespace ids = vorlund::ids;

juce::var event (const juce::var& bind, const juce::var& value)
{
    // The object is reference-counted and the returned var holds the reference, so it is freed
    // with the last var that refers to it.
    auto* object = new juce::DynamicObject();
    object->setProperty ("bind", bind);
    object->setProperty ("value", value);
    return juce::var (object);
}

// Leaves the property out altogether, whereas event() with a void var still sets one; both forms
// have to be handled.
juce::var eventWithoutValue (const juce::var& bind)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("bind", bind);
    return juce::var (object);
}

// A processor whose parameter writes and page actions are recorded.
class PageCommandTest : public ::testing::Test, private juce::AudioProcessorListener
{
protected:
    PageCommandTest()
    {
        // Listening to the processor as a whole, not to one parameter, means a write to the wrong
        // parameter is recorded too.
        processor.addListener (this);
        actions.resetPeakHold = [this] { ++resets; };
        actions.openManual = [this] { ++manualOpens; };
        actions.openWebsite = [this] (const juce::String& address) { addresses.add (address); };
    }

    // Members are destroyed in reverse order, so notifications goes before processor.
    // Unregistering first keeps any late callback from reaching a vector that no longer exists.
    ~PageCommandTest() override { processor.removeListener (this); }

    void send (const juce::var& payload) { dispatch (payload, processor.parameters, actions); }

    // Takes the normalised value, not the parameter's own units: for a choice, 0 is the first
    // entry and 1 the last. The log is cleared afterwards so that a test counts only what its own
    // send caused.
    void set (const char* id, float normalised)
    {
        processor.parameters.getParameter (id)->setValueNotifyingHost (normalised);
        notifications.clear();
    }

    // The cast is to a reference, so an ID that names some other kind of parameter throws and
    // fails the test at once.
    juce::String choice (const char* id)
    {
        return dynamic_cast<juce::AudioParameterChoice&> (*processor.parameters.getParameter (id))
            .getCurrentChoiceName();
    }

    bool isOn (const char* id) { return processor.parameters.getRawParameterValue (id)->load() > 0.5f; }

    // Normalised values keyed by parameter ID, so two snapshots can be compared with a single map
    // comparison.
    std::map<juce::String, float> allValues()
    {
        std::map<juce::String, float> values;
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                values[ranged->getParameterID()] = ranged->getValue();
        return values;
    }

    // The snapshot alone would miss a write of the value a parameter already has, which is why the
    // notifications must be empty as well. The action counts run from the fixture's construction
    // and are not reset here, so use this only in a test where no action has run yet and the log
    // is clear.
    void expectNothingHappensFor (const juce::var& payload, const char* what)
    {
        const auto before = allValues();
        send (payload);
        EXPECT_EQ (allValues(), before) << what;
        EXPECT_TRUE (notifications.empty()) << what;
        EXPECT_EQ (resets + manualOpens + addresses.size(), 0) << what;
    }

    VorlundProcessor processor;
    vorlund::commands::PageActions actions;
    // Parameter indices in the order they were notified, with repeats kept.
    std::vector<int> notifications;
    int resets = 0, manualOpens = 0;
    juce::StringArray addresses;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        notifications.push_back (index);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

// A number must be greater than 0.5 to turn the switch on, so 0.5 itself is off and 0.51 is on.
// Text counts by its number: "2 dB" is on, while "off" has none and is off, as is a void value.
TEST_F (PageCommandTest, SwitchValuesTurnOnAboveOneHalf)
{
    struct Case
    {
        juce::var value;
        bool on;
        const char* what;
    };
    const Case cases[] = {
        { false, false, "false" },
        { 0, false, "0" },
        { "0", false, "'0'" },
        { 0.5, false, "0.5" },
        { juce::var(), false, "void" },
        { "off", false, "'off'" },
        { true, true, "true" },
        { 1, true, "1" },
        { "1", true, "'1'" },
        { 0.51, true, "0.51" },
        { "2 dB", true, "'2 dB'" },
        // Exponents too large for an int: zero and infinity, not whatever they wrap to.
        { "1e-3000000000", false, "'1e-3000000000'" },
        { "1e3000000000", true, "'1e3000000000'" },
        // Integers beyond 64 bits, as the web view's JSON brings them: their
        // sign, not what they wrap to.
        { juce::JSON::parse (R"({"v": 10000000000000000000})")["v"], true, "10000000000000000000" },
        { juce::JSON::parse (R"({"v": -18446744073709551615})")["v"], false, "-18446744073709551615" },
    };

    for (const auto& c : cases)
    {
        // Start from the opposite state, or an event that was dropped would pass unnoticed. For
        // "off" the switch starts at 1 and has to be seen going to 0.
        set (ids::showRms, c.on ? 0.0f : 1.0f);
        send (event ("show.rms", c.value));
        EXPECT_EQ (isOn (ids::showRms), c.on) << c.what;
    }
}

TEST_F (PageCommandTest, EachBindReachesItsOwnParameter)
{
    struct Case
    {
        const char* bind;
        const char* id;
        juce::var value;
        const char* expectedChoice; // nullptr for a switch that should turn on
    };
    const Case cases[] = {
        { "show.rms", ids::showRms, true, nullptr },
        { "show.peak", ids::showPeak, true, nullptr },
        { "mute.0", ids::mute0, true, nullptr },
        { "mute.1", ids::mute1, true, nullptr },
        { "solo.0", ids::solo0, true, nullptr },
        { "solo.1", ids::solo1, true, nullptr },
        { "help.tooltips", ids::helpTooltips, true, nullptr },
        { "encoding", ids::encoding, "Mono", "Mono" },
        { "peak.mode", ids::peakMode, "Sample", "Sample" },
        { "vu.ref", ids::vuRef, -8, "-8" },
        { "lufs.mode", ids::lufsMode, "Short", "Short" },
        { "target", ids::target, "Broadcast", "Broadcast" },
        { "skin", ids::skin, "Light", "Light" },
    };

    for (const auto& c : cases)
    {
        // Every switch off, every choice at its default, so only the bind's
        // own parameter can change.
        for (const auto* id :
             { ids::showRms, ids::showPeak, ids::mute0, ids::mute1, ids::solo0, ids::solo1, ids::helpTooltips })
            set (id, 0.0f);
        // These writes bypass set() and so fill the log, which is why it is cleared by hand once
        // the snapshot is taken.
        for (auto* parameter : processor.getParameters())
            if (dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr)
                parameter->setValueNotifyingHost (parameter->getDefaultValue());
        const auto before = allValues();
        notifications.clear();

        send (event (c.bind, c.value));

        if (c.expectedChoice == nullptr)
            EXPECT_TRUE (isOn (c.id)) << c.bind;
        else
            EXPECT_EQ (choice (c.id), c.expectedChoice) << c.bind;

        // Put the one expected change back to its old value; after that the whole map must equal
        // the earlier snapshot, which covers every other parameter in one comparison.
        auto after = allValues();
        after[c.id] = before.at (c.id);
        EXPECT_EQ (after, before) << c.bind << " changed another parameter";
        EXPECT_EQ (notifications.size(), 1u) << c.bind;
    }
}

// The rows rely on two keys. Letters count without case or punctuation, so "mid side" and
// "MID/SIDE" both find "Mid/Side"; digits count with their minus sign, so "-12 dB" finds "-12".
// The "-14" row also shows that digits take precedence: its letter key is as empty as that of
// "-18", yet it must not stop there.
TEST_F (PageCommandTest, ChoicesMatchByLettersOrByDigits)
{
    struct Case
    {
        const char* bind;
        const char* id;
        float start;
        juce::var value;
        const char* expected;
    };
    const Case cases[] = {
        { "encoding", ids::encoding, 0.0f, "Mid/Side", "Mid/Side" },
        { "encoding", ids::encoding, 0.0f, "mid side", "Mid/Side" },
        { "encoding", ids::encoding, 0.0f, "MID/SIDE", "Mid/Side" },
        { "encoding", ids::encoding, 0.5f, "STEREO", "Stereo" },
        { "peak.mode", ids::peakMode, 0.0f, "True Peak", "True-Peak" },
        { "peak.mode", ids::peakMode, 1.0f, "sample", "Sample" },
        { "lufs.mode", ids::lufsMode, 1.0f, "momentary", "Momentary" },
        { "target", ids::target, 0.5f, "Hot", "Hot" },
        { "vu.ref", ids::vuRef, 0.0f, -12, "-12" },
        { "vu.ref", ids::vuRef, 0.0f, "-12 dB", "-12" },
        { "vu.ref", ids::vuRef, 0.0f, "-14", "-14" },
        // An empty value has the empty letter key, which "-18" shares.
        { "vu.ref", ids::vuRef, 1.0f, "", "-18" },
        { "vu.ref", ids::vuRef, 1.0f, juce::var(), "-18" },
    };

    for (const auto& c : cases)
    {
        // A row proves a match only if its start is not already the expected choice, so pick the
        // start of a new row with that in mind.
        set (c.id, c.start);
        send (event (c.bind, c.value));
        EXPECT_EQ (choice (c.id), c.expected) << c.bind << " " << c.value.toString();
    }

    // Reading a property that is absent gives a void var, so this must end like the juce::var()
    // row above.
    set (ids::vuRef, 1.0f);
    send (eventWithoutValue ("vu.ref"));
    EXPECT_EQ (choice (ids::vuRef), "-18") << "a missing value";
}

// A key must match in full: 12 lacks the sign of "-12", -12.5 is not rounded to a neighbour, and
// "Shorter" does not pass for "Short". An empty value finds nothing here because, unlike "-18",
// these choices have letters. NaN is also tried on a switch and on an address, where it must be
// dropped instead of being converted.
TEST_F (PageCommandTest, ValuesThatMatchNoChoiceChangeNothing)
{
    const std::pair<juce::var, const char*> cases[] = {
        { event ("vu.ref", 12), "vu.ref 12" },
        { event ("vu.ref", -12.5), "vu.ref -12.5" },
        { event ("vu.ref", "dB"), "vu.ref 'dB'" },
        { event ("target", "Medium"), "target 'Medium'" },
        { event ("encoding", true), "encoding true renders as 1" },
        { event ("encoding", ""), "encoding ''" },
        { eventWithoutValue ("skin"), "skin without a value" },
        { event ("lufs.mode", "Shorter"), "lufs.mode 'Shorter'" },
        { event ("vu.ref", std::nan ("")), "vu.ref NaN" },
        { event ("mute.0", std::nan ("")), "mute.0 NaN" },
        { event ("open.url", std::nan ("")), "open.url NaN" },
        { event ("target", -std::numeric_limits<double>::infinity()), "target minus infinity" },
    };
    for (const auto& [payload, what] : cases)
        expectNothingHappensFor (payload, what);
}

// Binds are compared exactly, including case and trailing spaces, and a payload that is not an
// object has no bind to read.
TEST_F (PageCommandTest, UnrecognisedEventsAreDropped)
{
    const std::pair<juce::var, const char*> cases[] = {
        { event ("__warmup__", 0), "the warm-up" },
        { event ("help.manual", true), "help.manual alone" },
        { event ("Show.rms", true), "a bind in another case" },
        { event ("show.rms ", true), "a bind with a trailing space" },
        { event ("showRms", true), "a parameter ID instead of a bind" },
        { event ("mute.2", true), "a lane that does not exist" },
        { event ("", true), "an empty bind" },
        { event (juce::var(), true), "no bind" },
        { event (5, true), "a numeric bind" },
        { event (std::nan (""), true), "a bind that is NaN" },
        { juce::var ("show.rms"), "a payload that is text" },
        { juce::var (juce::Array<juce::var> ({ juce::var ("show.rms"), juce::var (true) })),
          "a payload that is an array" },
        { juce::var(), "no payload" },
    };

    // With the switch off, a near miss such as "Show.rms" that was wrongly accepted would change
    // the value as well as leave a notification.
    set (ids::showRms, 0.0f);
    for (const auto& [payload, what] : cases)
        expectNothingHappensFor (payload, what);
}

// The event itself is the trigger: false and void reset the peak just as true does, so three sends
// give three resets and no parameter is written.
TEST_F (PageCommandTest, PeakResetRunsWhateverItsValue)
{
    for (const auto& value : { juce::var (true), juce::var (false), juce::var() })
        send (event ("peak.reset", value));
    EXPECT_EQ (resets, 3);
    EXPECT_TRUE (notifications.empty());
}

// The value of open.manual plays no part, while open.url hands on its value as text, so the number
// 42 arrives as "42".
TEST_F (PageCommandTest, ManualAndAddressRequestsGoToTheirActions)
{
    send (event ("open.manual", true));
    send (event ("open.manual", "vorlund"));
    EXPECT_EQ (manualOpens, 2);

    send (event ("open.url", "https://halvorin.com/?from=vorlund"));
    send (event ("open.url", 42));
    EXPECT_EQ (addresses, juce::StringArray ({ "https://halvorin.com/?from=vorlund", "42" }));
    EXPECT_TRUE (notifications.empty());
}

// The second send leaves the value as it was but must still be written, so the same index is
// expected twice. Skipping unchanged values in the dispatch would break this.
TEST_F (PageCommandTest, RepeatedValuesStillNotifyTheHost)
{
    set (ids::mute1, 0.0f);
    send (event ("mute.1", true));
    send (event ("mute.1", true));

    const auto index = processor.parameters.getParameter (ids::mute1)->getParameterIndex();
    EXPECT_EQ (notifications, (std::vector<int>{ index, index }));
}

// The web view's events reach the commands through JUCE's JSON parser.
TEST (EventJson, ANumberIsItsSignThenDigits)
{
    struct Case
    {
        const char* text;
        juce::var value; // void: the text must not parse
    };
    const Case cases[] = {
        { "-12", -12 },
        { "- 12", -12 },
        { "-9223372036854775807", juce::var (juce::int64 (-9223372036854775807)) },
        { "-12345678901234567890", -12345678901234567890.0 },
        { "-x12", {} },
        { "-.5", {} },
        { "-", {} },
        // Once read as "-1" with more digits after it, past the 64 bits it could hold.
        { "-/12345678901234567890123", {} },
    };

    for (const auto& c : cases)
    {
        juce::var parsed;
        // The brackets make the number the first element of an array, hence parsed[0] below.
        const auto result = juce::JSON::parse ("[" + juce::String (c.text) + "]", parsed);
        if (c.value.isVoid())
        {
            EXPECT_TRUE (result.failed()) << c.text << " read as " << juce::JSON::toString (parsed, true);
            continue;
        }
        ASSERT_TRUE (result.wasOk()) << c.text << ": " << result.getErrorMessage();
        // The type is settled first because it selects the comparison: integers must be equal
        // exactly, doubles only to within rounding. -9223372036854775807 still fits 64 bits and
        // must stay an integer; -12345678901234567890 does not and must become a double.
        ASSERT_EQ (parsed[0].isDouble(), c.value.isDouble()) << c.text;
        if (c.value.isDouble())
            EXPECT_DOUBLE_EQ (static_cast<double> (parsed[0]), static_cast<double> (c.value)) << c.text;
        else
            EXPECT_EQ (static_cast<juce::int64> (parsed[0]), static_cast<juce::int64> (c.value)) << c.text;
    }
}

// The result is a zero-based index, or -1 for no match. "14" fails because the sign belongs to the
// key; "x-1" fits both "A-1" and "B-1", and "ONE" fits both "One" and "one!", so the lower index
// is returned.
TEST (ChoiceMatching, TakesTheFirstChoiceWithTheSameKey)
{
    const juce::StringArray choices{ "-18", "-14", "-12", "-8" };
    EXPECT_EQ (vorlund::commands::matchChoice (choices, "-14"), 1);
    EXPECT_EQ (vorlund::commands::matchChoice (choices, "14"), -1);
    EXPECT_EQ (vorlund::commands::matchChoice ({ "A-1", "B-1" }, "x-1"), 0);
    EXPECT_EQ (vorlund::commands::matchChoice ({ "One", "one!" }, "ONE"), 0);
    EXPECT_EQ (vorlund::commands::matchChoice ({}, "x"), -1);
}

} // namespace
