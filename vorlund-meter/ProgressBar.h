#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <ostream>

namespace vorlund::analyzer
{

// A one-line progress bar for a terminal: redrawn in place with a carriage
// return, at most ten times a second, and erased when done so that it never
// mixes with the report.
class ProgressBar
{
public:
    using Clock = std::function<double()>; // seconds

    ProgressBar (std::ostream& terminal, const juce::String& label, Clock clock = {});
    ~ProgressBar();

    void update (double fraction);
    void finish();

    static juce::String render (const juce::String& label, double fraction);

private:
    std::ostream& terminal;
    juce::String label;
    Clock clock;
    double lastDrawn = -1.0;
    bool drawn = false;
    bool finished = false;
};

} // namespace vorlund::analyzer
