#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <ostream>
#include <vector>

namespace vorlund::analyzer
{

// Progress bars on a terminal, one line per file being analysed: redrawn in
// place at most ten times a second, and erased before anything else is
// printed, so that they never mix with the reports.
class ProgressBar
{
public:
    using Clock = std::function<double()>; // seconds

    struct Line
    {
        juce::String label;
        double fraction;
    };

    explicit ProgressBar (std::ostream& terminal, Clock clock = {});
    ~ProgressBar();

    // Draws the lines in place of those drawn before, unless that drawing is
    // less than a tenth of a second old; `now` draws regardless.
    void update (const std::vector<Line>& lines, bool now = false);

    // Removes the lines, leaving the cursor where the first one began.
    void erase();

    static juce::String render (const juce::String& label, double fraction);

private:
    std::ostream& terminal;
    Clock clock;
    double lastDrawn = 0.0;
    std::size_t linesDrawn = 0;
};

} // namespace vorlund::analyzer
