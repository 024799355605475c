#include "StateBlob.h"

#include <cmath>

namespace vorlund
{

namespace
{
// A blob that lacks some parameters leaves them as they are. The container
// would add a bare child for each, reset the parameter to its default and
// save it that way, so add the children ourselves, carrying the current
// values, at the end of the tree in ID order as the container would.
void keepValuesOfMissingParameters (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree& restored)
{
    juce::StringArray missing;
    for (auto* param : parameters.processor.getParameters())
        if (auto* withId = dynamic_cast<juce::RangedAudioParameter*> (param))
            if (!restored.getChildWithProperty ("id", withId->getParameterID()).isValid())
                missing.add (withId->getParameterID());

    missing.sort (false);

    for (const auto& id : missing)
    {
        auto* param = parameters.getParameter (id);
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", param->convertFrom0to1 (param->getValue()), nullptr);
        restored.appendChild (child, nullptr);
    }
}

// A value text that reads as not-a-number ("nan") would pass through the
// parameter's range unclamped: take it as no value, which restores the default.
void dropValuesThatAreNotNumbers (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree& restored)
{
    for (auto child : restored)
        if (parameters.getParameter (child.getProperty ("id").toString()) != nullptr
            && std::isnan (static_cast<double> (child.getProperty ("value"))))
            child.removeProperty ("value", nullptr);
}

// The tree keeps each value as the blob wrote it ("1", "abc", or none at
// all) while the parameter takes its own reading of it, and the next save
// writes the blob's text or the value depending on what changed since. With
// the values written back, the saved state depends on the values alone.
void writeBackValues (juce::AudioProcessorValueTreeState& parameters)
{
    // Every child of a parameter's ID, a damaged blob's second one as well.
    for (auto child : parameters.state)
        if (auto* param = parameters.getParameter (child.getProperty ("id").toString()))
            child.setProperty ("value", param->convertFrom0to1 (param->getValue()), nullptr);
}

// Whether every character up to the first zero byte (where JUCE's parser
// stops) is whole UTF-8: a lead byte followed by all its continuation bytes.
bool isWholeUtf8 (const char* text, int length)
{
    for (int i = 0; i < length;)
    {
        const auto lead = static_cast<unsigned char> (text[i]);
        if (lead == 0)
            return true;

        const int continuations = lead < 0x80   ? 0
                                  : lead < 0xc2 ? -1
                                  : lead < 0xe0 ? 1
                                  : lead < 0xf0 ? 2
                                  : lead < 0xf5 ? 3
                                                : -1;
        if (continuations < 0 || i + continuations >= length)
            return false;

        for (int k = 1; k <= continuations; ++k)
            if ((static_cast<unsigned char> (text[i + k]) & 0xc0) != 0x80)
                return false;

        i += continuations + 1;
    }
    return true;
}
} // namespace

void saveState (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destData)
{
    // copyState flushes changed values into the tree and copies it under the
    // container's lock; the XML is written outside it, from the copy.
    if (auto xml = parameters.copyState().createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes, const juce::Identifier& rootType)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    // JUCE takes the text for UTF-8 unchecked, and its parser reads past the
    // end of a character cut short: a damaged blob must not get that far.
    const auto* text = static_cast<const char*> (data) + 8;
    const auto textLength = static_cast<int> (juce::ByteOrder::littleEndianInt (text - 4));
    if (textLength > 0 && !isWholeUtf8 (text, juce::jmin (sizeInBytes - 8, textLength)))
        return {};

    auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase (rootType.toString()))
        return {};

    return xml;
}

void restoreState (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes)
{
    const auto xml = readStateXml (data, sizeInBytes, parameters.state.getType());
    if (xml == nullptr)
        return;

    // An attribute given twice (a damaged blob) would become two properties of
    // one name: the parameter would take the first and the next save write the
    // last. Written out once and read again, each name is there once.
    auto restored = juce::ValueTree::fromXml (*xml);
    if (auto once = restored.createXml())
        restored = juce::ValueTree::fromXml (*once);

    dropValuesThatAreNotNumbers (parameters, restored);
    keepValuesOfMissingParameters (parameters, restored);
    parameters.replaceState (restored);
    writeBackValues (parameters);
}

} // namespace vorlund
