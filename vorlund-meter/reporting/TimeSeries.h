#pragma once

#include "measuring/LoudnessSeries.h"

#include <juce_core/juce_core.h>

#include <ostream>

namespace vorlund::analyzer
{

// A programme's 100 ms readings as text for spreadsheets and scripts, one row
// per block, each naming its file so that several files share one table.
// Silence is an empty CSV field and a JSON null.

juce::String csvHeader();
void writeCsvRows (std::ostream& out, const juce::String& file, const LoudnessSeries& series);

// One JSON object per line (newline-delimited JSON).
void writeNdjsonRows (std::ostream& out, const juce::String& file, const LoudnessSeries& series);

} // namespace vorlund::analyzer
