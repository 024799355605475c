#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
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
        std::optional<double> fraction; // nothing while the file's length is unknown
        double seconds = 0.0;           // of audio read, shown in its place
    };

    explicit ProgressBar (std::ostream& terminal, Clock clock = {});
    ~ProgressBar();

    // Draws the lines in place of those drawn before, unless that drawing is
    // less than a tenth of a second old; `now` draws regardless.
    void update (const std::vector<Line>& lines, bool now = false);

    // Removes the lines, leaving the cursor where the first one began.
    void erase();

    static juce::String render (const juce::String& label, double fraction);

    // For a programme whose length is known only at its end (a pipe): how
    // much has been read, in the bar's place.
    static juce::String renderUnknownLength (const juce::String& label, double seconds);

private:
    std::ostream& terminal;
    Clock clock;
    double lastDrawn = 0.0;
    std::size_t linesDrawn = 0;
};

} // namespace vorlund::analyzer
