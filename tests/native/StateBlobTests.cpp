#include "PluginProcessor.h"
#include "SetParameter.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <tuple>

namespace
{
using vorlund::test::setRaw;

const std::string freshStateXml =
    R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMS><PARAM id="encoding" value="0.0"/>)"
    R"(<PARAM id="helpTooltips" value="0.0"/><PARAM id="lufsMode" value="2.0"/><PARAM id="mute0" value="0.0"/>)"
    R"(<PARAM id="mute1" value="0.0"/><PARAM id="peakMode" value="1.0"/><PARAM id="showPeak" value="1.0"/>)"
    R"(<PARAM id="showRms" value="1.0"/><PARAM id="skin" value="0.0"/><PARAM id="solo0" value="0.0"/>)"
    R"(<PARAM id="solo1" value="0.0"/><PARAM id="target" value="1.0"/><PARAM id="vuRef" value="1.0"/></PARAMS>)";

std::vector<unsigned char> makeBlob (const std::string& text, std::optional<int32_t> length = {},
                                     const char* magic = "VC2!")
{
    std::vector<unsigned char> blob (magic, magic + 4);
    const auto n = static_cast<uint32_t> (length.value_or (static_cast<int32_t> (text.size())));
    for (int shift = 0; shift < 32; shift += 8)
        blob.push_back (static_cast<unsigned char> ((n >> shift) & 0xff));
    blob.insert (blob.end(), text.begin(), text.end());
    blob.push_back (0);
    return blob;
}

std::string stateXmlOf (VorlundProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}

float rawValue (VorlundProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

void restore (VorlundProcessor& processor, const std::vector<unsigned char>& blob)
{
    processor.setStateInformation (blob.data(), static_cast<int> (blob.size()));
}

TEST (StateBlob, FreshInstanceSavesTheExact489ByteBlob)
{
    VorlundProcessor processor;
    juce::MemoryBlock block;
    block.setSize (4000, true); // saving replaces whatever the block held
    processor.getStateInformation (block);

    const auto expected = makeBlob (freshStateXml);
    ASSERT_EQ (freshStateXml.size(), 480u);
    ASSERT_EQ (block.getSize(), 489u);
    EXPECT_EQ (std::memcmp (block.getData(), expected.data(), expected.size()), 0)
        << std::string (static_cast<const char*> (block.getData()), block.getSize());
}

TEST (StateBlob, RoundTripRestoresEveryChangedValueAndTellsTheHost)
{
    VorlundProcessor source;
    const std::pair<const char*, float> changes[] = { { "encoding", 1 },    { "peakMode", 0 }, { "showRms", 0 },
                                                      { "showPeak", 0 },    { "vuRef", 3 },    { "lufsMode", 0 },
                                                      { "target", 2 },      { "skin", 1 },     { "mute0", 1 },
                                                      { "mute1", 1 },       { "solo0", 1 },    { "solo1", 1 },
                                                      { "helpTooltips", 1 } };
    for (auto [id, value] : changes)
        setRaw (source, id, value);
    juce::MemoryBlock saved;
    source.getStateInformation (saved);

    struct Recorder : juce::AudioProcessorListener
    {
        std::set<int> changed;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            changed.insert (index);
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } recorder;

    VorlundProcessor target;
    target.addListener (&recorder);
    target.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    target.removeListener (&recorder);

    for (auto [id, value] : changes)
        EXPECT_EQ (rawValue (target, id), value) << id;
    EXPECT_EQ (recorder.changed.size(), std::size (changes));
    EXPECT_EQ (stateXmlOf (target), stateXmlOf (source));
}

struct RejectedCase
{
    const char* name;
    std::vector<unsigned char> blob;
};

TEST (StateBlob, UnusableBlobsChangeNothing)
{
    const auto good = makeBlob (freshStateXml);
    const std::vector<unsigned char> eightBytes (good.begin(), good.begin() + 8);
    const std::string encodingMono = R"(<PARAMS><PARAM id="encoding" value="2.0"/></PARAMS>)";

    const RejectedCase cases[] = {
        { "empty", {} },
        { "eight bytes", eightBytes },
        { "wrong magic", makeBlob (encodingMono, {}, "VC3!") },
        { "reversed magic", makeBlob (encodingMono, {}, "!2CV") },
        { "length zero", makeBlob (encodingMono, 0) },
        { "negative length", makeBlob (encodingMono, -5) },
        { "empty text", makeBlob ("", 40) },
        { "broken xml", makeBlob ("<PARAMS><PARAM id=\"encoding\" value=") },
        { "not xml", makeBlob ("encoding=2") },
        { "other root", makeBlob (R"(<STATE><PARAM id="encoding" value="2.0"/></STATE>)") },
        { "not UTF-8", makeBlob ("<PARAMS><PARAM id=\"encoding\" value=\"2.0\"/><X a=\"\xc3(\"/></PARAMS>") },
        { "character cut by the end", makeBlob ("<PARAMS><PARAM id=\"encoding\" value=\"2.0\"/>\xf0\x9f") },
        { "character reference cut by the end", makeBlob ("<PARAMS><PARAM id=\"encoding\" value=\"2.0\"/>&#x") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VorlundProcessor processor;
        setRaw (processor, "encoding", 1);
        setRaw (processor, "mute1", 1);
        const auto before = stateXmlOf (processor);

        processor.setStateInformation (c.blob.data(), static_cast<int> (c.blob.size()));

        EXPECT_EQ (rawValue (processor, "encoding"), 1.0f);
        EXPECT_EQ (rawValue (processor, "mute1"), 1.0f);
        EXPECT_EQ (stateXmlOf (processor), before);
    }
}

TEST (StateBlob, LengthBeyondTheDataIsCutToTheData)
{
    VorlundProcessor processor;
    restore (processor, makeBlob (R"(<PARAMS><PARAM id="vuRef" value="3.0"/></PARAMS>)", 100000));
    EXPECT_EQ (rawValue (processor, "vuRef"), 3.0f);
}

TEST (StateBlob, RootDifferingOnlyInCaseIsAccepted)
{
    VorlundProcessor processor;
    restore (processor, makeBlob (R"(<params><PARAM id="skin" value="1.0"/></params>)"));
    EXPECT_EQ (rawValue (processor, "skin"), 1.0f);
}

TEST (StateBlob, UnknownChildIsKeptAndSavedAgain)
{
    VorlundProcessor processor;
    restore (
        processor,
        makeBlob (R"(<PARAMS><PARAM id="legacyGain" value="0.5" note="x"/><PARAM id="mute0" value="1.0"/></PARAMS>)"));
    EXPECT_EQ (rawValue (processor, "mute0"), 1.0f);
    EXPECT_NE (stateXmlOf (processor).find (R"(<PARAM id="legacyGain" value="0.5" note="x"/>)"), std::string::npos);
}

TEST (StateBlob, ValuesAreClampedAndSnappedToTheParameterSteps)
{
    const std::tuple<const char*, const char*, float> cases[] = {
        { "lufsMode", "7", 2.0f },
        { "encoding", "-3", 0.0f },
        { "vuRef", "2.4", 2.0f },
        { "vuRef", "2.6", 3.0f },
        { "mute1", "0.7", 1.0f },
        { "target", "1e9", 2.0f },
        // Exponents too large for an int: infinity and zero, not whatever they wrap to.
        { "target", "1e3000000000", 2.0f },
        { "vuRef", "5e-3000000000", 0.0f },
    };
    for (const auto& [id, stored, expected] : cases)
    {
        VorlundProcessor processor;
        restore (processor,
                 makeBlob (std::string ("<PARAMS><PARAM id=\"") + id + "\" value=\"" + stored + "\"/></PARAMS>"));
        EXPECT_EQ (rawValue (processor, id), expected) << id << " stored as " << stored;
    }
}

TEST (StateBlob, MissingChildrenKeepTheirValuesThroughTheNextSave)
{
    VorlundProcessor processor;
    setRaw (processor, "skin", 1);
    setRaw (processor, "target", 0);

    // Only encoding is in the blob: skin and target keep what they had.
    restore (processor, makeBlob (R"(<PARAMS><PARAM id="encoding" value="1.0"/></PARAMS>)"));
    EXPECT_EQ (rawValue (processor, "encoding"), 1.0f);
    EXPECT_EQ (rawValue (processor, "skin"), 1.0f);
    EXPECT_EQ (rawValue (processor, "target"), 0.0f);

    // The blob's own order comes first, the added children after it, and they
    // carry the values kept, so saving and restoring again loses nothing.
    const auto between = stateXmlOf (processor);
    EXPECT_EQ (between.find (R"(<PARAMS><PARAM id="encoding" value="1.0"/>)"), 39u) << between;
    EXPECT_NE (between.find (R"(<PARAM id="skin" value="1.0"/>)"), std::string::npos) << between;

    VorlundProcessor reopened;
    restore (reopened, makeBlob (between));
    EXPECT_EQ (rawValue (reopened, "skin"), 1.0f);
    EXPECT_EQ (rawValue (reopened, "target"), 0.0f);
    EXPECT_EQ (rawValue (reopened, "encoding"), 1.0f);
}

TEST (StateBlob, ChildWithoutAUsableValueRestoresTheDefault)
{
    // "nan" reads as a number that no range clamps: taken as no value at all.
    // Both parameters default to 0 and are set to 1 first.
    const std::tuple<const char*, const char*> cases[] = {
        { "skin", R"(<PARAM id="skin"/>)" },
        { "skin", R"(<PARAM id="skin" value="nan"/>)" },
        { "helpTooltips", R"(<PARAM id="helpTooltips" value="nan"/>)" },
        { "helpTooltips", R"(<PARAM id="helpTooltips" value="-NaN"/>)" },
    };
    for (const auto& [id, child] : cases)
    {
        SCOPED_TRACE (child);
        VorlundProcessor processor;
        setRaw (processor, id, 1);
        restore (processor, makeBlob (std::string ("<PARAMS>") + child + "</PARAMS>"));
        EXPECT_EQ (rawValue (processor, id), 0.0f);
        EXPECT_NE (stateXmlOf (processor).find (std::string ("<PARAM id=\"") + id + "\" value=\"0.0\"/>"),
                   std::string::npos);
    }
}

TEST (StateBlob, ValueTextsSaveAsTheValuesTheyRestored)
{
    // The next save must not depend on what the parameters held before the
    // restore: a value text the parameter reads its own way is saved as the
    // value it became.
    const std::tuple<const char*, const char*> cases[] = {
        { R"(<PARAM id="showPeak"/>)", R"(<PARAM id="showPeak" value="1.0"/>)" },
        { R"(<PARAM id="skin" value="abc"/>)", R"(<PARAM id="skin" value="0.0"/>)" },
        { R"(<PARAM id="vuRef" value="2.6"/>)", R"(<PARAM id="vuRef" value="3.0"/>)" },
        { R"(<PARAM id="mute0" value="1"/>)", R"(<PARAM id="mute0" value="1.0"/>)" },
        { R"(<PARAM id="skin" value="0.0"/><PARAM id="skin"/>)",
          R"(<PARAM id="skin" value="0.0"/><PARAM id="skin" value="0.0"/>)" },
    };
    for (const auto& [child, saved] : cases)
    {
        SCOPED_TRACE (child);
        const auto blob = makeBlob (std::string ("<PARAMS>") + child + "</PARAMS>");

        VorlundProcessor fresh;
        restore (fresh, blob);

        VorlundProcessor changed;
        for (const auto* id : { "showPeak", "skin", "vuRef", "mute0" })
            setRaw (changed, id, rawValue (changed, id) > 0.5f ? 0.0f : 1.0f);
        restore (changed, blob);

        // The other parameters are not in the blob and keep what they had.
        EXPECT_NE (stateXmlOf (fresh).find (saved), std::string::npos) << stateXmlOf (fresh);
        EXPECT_NE (stateXmlOf (changed).find (saved), std::string::npos) << stateXmlOf (changed);
    }
}

TEST (StateBlob, ProcessingInstructionAmidTextIsReadPast)
{
    // JUCE's parser once looped for ever on this.
    VorlundProcessor processor;
    restore (processor, makeBlob (R"(<PARAMS><PARAM id="skin" value="1.0"/><?x y?>text</PARAMS>)"));
    EXPECT_EQ (rawValue (processor, "skin"), 1.0f);
}

TEST (StateBlob, AttributeGivenTwiceRestoresWhatItSavesAgain)
{
    // Never written by us, but a damaged session may hold it: the parameter
    // and the next save must agree on one of the two.
    const char* blobs[] = {
        R"(<PARAMS><PARAM id="helpTooltips" value="0.0" value="2.0"/></PARAMS>)",
        R"(<PARAMS><PARAM id="mute0" id="skin" value="1.0"/></PARAMS>)",
        R"(<PARAMS><PARAM id="vuRef" value="3.0" base64:value="AAAA"/></PARAMS>)",
    };
    for (const auto* text : blobs)
    {
        SCOPED_TRACE (text);
        VorlundProcessor processor;
        restore (processor, makeBlob (text));
        const auto saved = stateXmlOf (processor);

        VorlundProcessor reopened;
        restore (reopened, makeBlob (saved));
        for (auto* parameter : processor.getParameters())
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
            EXPECT_EQ (rawValue (reopened, id.toRawUTF8()), rawValue (processor, id.toRawUTF8())) << id;
        }
        EXPECT_EQ (stateXmlOf (reopened), saved);
    }
}

} // namespace
