#pragma once

#include "PluginProcessor.h"

namespace vorlund::test
{

// Sets a parameter from a value in its own range, as a host's automation does.
inline void setRaw (VorlundProcessor& processor, const char* id, float denormalised)
{
    auto* param = processor.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (denormalised));
}

} // namespace vorlund::test
