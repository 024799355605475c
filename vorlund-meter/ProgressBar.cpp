#include "ProgressBar.h"

#include <algorithm>

namespace vorlund::analyzer
{

namespace
{
constexpr int barWidth = 30;
constexpr int labelWidth = 32;
constexpr double redrawInterval = 0.1;
const char* const eraseLine = "\r\x1b[K";
} // namespace

ProgressBar::ProgressBar (std::ostream& out, const juce::String& name, Clock secondsClock)
    : terminal (out), label (name), clock (std::move (secondsClock))
{
    if (!clock)
        clock = [] { return juce::Time::getMillisecondCounterHiRes() / 1000.0; };
}

ProgressBar::~ProgressBar() { finish(); }

juce::String ProgressBar::render (const juce::String& name, double fraction)
{
    fraction = std::clamp (fraction, 0.0, 1.0);
    const int filled = static_cast<int> (fraction * barWidth);
    auto shownName = name.length() > labelWidth ? "..." + name.getLastCharacters (labelWidth - 3) : name;
    return shownName.paddedRight (' ', labelWidth) + " [" + juce::String::repeatedString ("#", filled)
           + juce::String::repeatedString ("-", barWidth - filled) + "] "
           + juce::String (static_cast<int> (fraction * 100.0)).paddedLeft (' ', 3) + "%";
}

void ProgressBar::update (double fraction)
{
    if (finished)
        return;
    const double now = clock();
    if (drawn && now - lastDrawn < redrawInterval && fraction < 1.0)
        return;
    terminal << eraseLine << render (label, fraction) << std::flush;
    lastDrawn = now;
    drawn = true;
}

void ProgressBar::finish()
{
    if (finished)
        return;
    finished = true;
    if (drawn)
        terminal << eraseLine << std::flush;
}

} // namespace vorlund::analyzer
