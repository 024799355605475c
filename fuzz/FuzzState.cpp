// Saved states from hosts and session files: arbitrary bytes and damaged
// copies of real blobs go to setStateInformation.

#include "FuzzCheck.h"
#include "ParameterChecks.h"

#include "PluginProcessor.h"
#include "StateBlob.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
using namespace vorlund::fuzz;

juce::MemoryBlock saved (VorlundProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

void restore (VorlundProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
}

// Every parameter away from its default: the choice after the default one,
// the switch turned over.
void changeEveryParameter (VorlundProcessor& processor)
{
    for (auto* param : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
        {
            const auto steps = ranged->getNumSteps();
            const auto plain = ranged->convertFrom0to1 (ranged->getDefaultValue());
            const auto next = std::fmod (plain + 1.0f, static_cast<float> (steps));
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (next));
        }
}

struct Harness
{
    Harness()
    {
        defaultBlob = saved (processor);
        changeEveryParameter (processor);
        changedBlob = saved (processor);
        require (defaultBlob != changedBlob, "changing every parameter left the saved state alone");
        restore (processor, defaultBlob);
        require (saved (processor) == defaultBlob, "the default state does not restore itself");

        // The seeds are the processor's own blobs, written on request.
        if (const auto* folder = std::getenv ("VORLUND_FUZZ_WRITE_SEEDS"))
        {
            const juce::File dir (folder);
            dir.createDirectory();
            dir.getChildFile ("default.blob").replaceWithData (defaultBlob.getData(), defaultBlob.getSize());
            dir.getChildFile ("every-parameter-changed.blob")
                .replaceWithData (changedBlob.getData(), changedBlob.getSize());
        }
    }

    juce::ScopedJuceInitialiser_GUI gui;
    VorlundProcessor processor;
    juce::MemoryBlock defaultBlob, changedBlob;
};

Harness& harness()
{
    static Harness instance;
    return instance;
}

// A saved blob's XML text, for the messages.
std::string xmlText (const juce::MemoryBlock& blob)
{
    return blob.getSize() > 8 ? std::string (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9) : "";
}

// The blob saved from these values restores them, whatever the values were
// before the restore.
void checkRoundTrip (VorlundProcessor& processor, const ParameterValues& values, const juce::MemoryBlock& blob,
                     const juce::MemoryBlock& other)
{
    restore (processor, other);
    restore (processor, blob);
    checkParameters (processor.parameters, "restoring a saved blob");
    checkUnchanged (values, readValues (processor.parameters), nullptr, "restoring a saved blob");
    const auto again = saved (processor);
    require (again == blob, "a restored blob saves differently:\n" + xmlText (blob) + "\nthen ("
                                + std::to_string (again.getSize()) + " bytes)\n" + xmlText (again));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& h = harness();
    auto& processor = h.processor;

    restore (processor, h.defaultBlob);
    const auto valuesBefore = readValues (processor.parameters);
    const auto blobBefore = saved (processor);

    const auto length = static_cast<int> (std::min<std::size_t> (size, 1 << 24));
    processor.setStateInformation (size > 0 ? data : nullptr, length);
    checkParameters (processor.parameters, "after setStateInformation");

    const auto values = readValues (processor.parameters);
    const auto blob = saved (processor);

    const bool accepted = vorlund::readStateXml (data, length, processor.parameters.state.getType()) != nullptr;
    if (!accepted)
    {
        checkUnchanged (valuesBefore, values, nullptr, "a rejected blob");
        require (blob == blobBefore, "a rejected blob changed the saved state");
        return 0;
    }

    checkRoundTrip (processor, values, blob, h.defaultBlob);
    checkRoundTrip (processor, values, blob, h.changedBlob);
    return 0;
}
