#include "reporting/ProgressBar.h"

#include "reporting/Durations.h"

#include <algorithm>

namespace vorlund::analyzer
{

namespace
{
constexpr int barWidth = 30;
constexpr int labelWidth = 32;
constexpr double redrawInterval = 0.1;
const char* const eraseLine = "\r\x1b[K";
const char* const lineUp = "\x1b[A";
const char* const eraseBelow = "\x1b[J";
} // namespace

ProgressBar::ProgressBar (std::ostream& out, Clock secondsClock) : terminal (out), clock (std::move (secondsClock))
{
    if (!clock)
        clock = [] { return juce::Time::getMillisecondCounterHiRes() / 1000.0; };
}

ProgressBar::~ProgressBar() { erase(); }

namespace
{
juce::String labelColumn (const juce::String& name)
{
    const auto shownName = name.length() > labelWidth ? "..." + name.getLastCharacters (labelWidth - 3) : name;
    return shownName.paddedRight (' ', labelWidth);
}
} // namespace

juce::String ProgressBar::render (const juce::String& name, double fraction)
{
    fraction = std::clamp (fraction, 0.0, 1.0);
    const int filled = static_cast<int> (fraction * barWidth);
    return labelColumn (name) + " [" + juce::String::repeatedString ("#", filled)
           + juce::String::repeatedString ("-", barWidth - filled) + "] "
           + juce::String (static_cast<int> (fraction * 100.0)).paddedLeft (' ', 3) + "%";
}

juce::String ProgressBar::renderUnknownLength (const juce::String& name, double seconds)
{
    return labelColumn (name) + " [" + (formatClock (seconds, 0) + " read, length unknown").paddedRight (' ', barWidth)
           + "]";
}

void ProgressBar::update (const std::vector<Line>& lines, bool now)
{
    if (lines.empty())
    {
        erase();
        return;
    }

    const double time = clock();

    if (linesDrawn > 0 && !now && time - lastDrawn < redrawInterval)
        return;

    // The cursor stays at the end of the last line, so the first line is
    // linesDrawn - 1 lines up.
    juce::String text;

    for (std::size_t i = 1; i < linesDrawn; ++i)
        text << lineUp;

    for (std::size_t i = 0; i < lines.size(); ++i)
        text << eraseLine
             << (lines[i].fraction.has_value() ? render (lines[i].label, *lines[i].fraction)
                                               : renderUnknownLength (lines[i].label, lines[i].seconds))
             << (i + 1 < lines.size() ? "\n" : "");

    if (lines.size() < linesDrawn)
        text << eraseBelow;

    terminal << text << std::flush;
    linesDrawn = lines.size();
    lastDrawn = time;
}

void ProgressBar::erase()
{
    if (linesDrawn == 0)
        return;

    juce::String text (eraseLine);

    for (std::size_t i = 1; i < linesDrawn; ++i)
        text << lineUp << eraseLine;

    terminal << text << std::flush;
    linesDrawn = 0;
}

} // namespace vorlund::analyzer
