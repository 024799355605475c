#include "StateBlob.h"

namespace vorlund
{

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

    parameters.replaceState (juce::ValueTree::fromXml (*xml));

    // The container adds a bare child for each parameter the blob lacked, and
    // such a child would be saved without a value and later restore the
    // default. Give it the value the parameter kept, so a save loses nothing.
    for (auto child : parameters.state)
    {
        if (child.hasProperty ("value"))
            continue;

        if (auto* param = parameters.getParameter (child.getProperty ("id").toString()))
            child.setProperty ("value", param->convertFrom0to1 (param->getValue()), nullptr);
    }
}

} // namespace vorlund
