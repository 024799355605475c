#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

namespace vorlund::bench
{

// Counts what the X server is asked to repaint on the whole screen, through the
// DAMAGE extension: every drawing request into any window gives one rectangle.
// The editor's web view paints in a child process's window, which is still
// below the root window, so nothing it draws escapes the count.
//
// Repaint area is a steadier figure than CPU time on a shared machine: it
// depends on what the page does, not on how busy the cores are.
class ScreenDamage
{
public:
    // x, y, width, height on the screen
    using Rectangle = std::tuple<int, int, int, int>;

    struct Count
    {
        std::int64_t rectangles = 0;
        std::int64_t pixels = 0;                 // summed over rectangles; overlaps count twice
        std::map<Rectangle, int> timesRepainted; // kept only when asked for
    };

    // Connects to $DISPLAY; isWorking() tells whether the extension is there.
    // With keepRectangles, the count also tells which rectangles were repainted.
    explicit ScreenDamage (bool keepRectangles);
    ~ScreenDamage();

    bool isWorking() const noexcept { return working; }

    // The count since the last reset.
    Count reset();

private:
    void run();

    void* display = nullptr; // Display*, kept out of this header with Xlib's macros
    unsigned long damage = 0;
    int eventBase = 0;
    int wakePipe[2]{ -1, -1 };
    bool working = false;
    bool keepRectangles = false;
    std::mutex lock;
    Count count;
    std::thread reader;
};

} // namespace vorlund::bench
