#include "StateBlob.h"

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
} // namespace

void saveState (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destData)
{
    // copyState flushes changed values into the tree and copies it under the
    // container's lock; the XML is written outside it, from the copy.
    if (auto xml = parameters.copyState().createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

void restoreState (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        return;

    auto restored = juce::ValueTree::fromXml (*xml);
    keepValuesOfMissingParameters (parameters, restored);
    parameters.replaceState (restored);
}

} // namespace vorlund
