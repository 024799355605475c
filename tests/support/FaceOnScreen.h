#pragma once

#include <optional>

// Whether the meter face shows in an X window, read back from the screen: the
// editor's web page is drawn by another process into a window below it, so
// only the screen tells whether a page is there. Plain Xlib, no JUCE, for
// hosts with any JUCE configuration.
namespace vorlund::test
{

// Shares of the window's pixels near the dark skin's surface (#2d2d2d) and
// near its accent (#D4537E).
struct FaceColours
{
    double surface = 0.0;
    double accent = 0.0;
};

// The colours in the window's top-left 1024 x 512 (the editor), or nothing
// when the window cannot be read (no display, gone, not yet mapped).
std::optional<FaceColours> faceColoursInWindow (unsigned long window);

// Mostly surface with some accent: a page, not an empty window.
inline bool faceShows (const std::optional<FaceColours>& colours)
{
    return colours.has_value() && colours->surface > 0.4 && colours->accent > 0.002;
}

} // namespace vorlund::test
