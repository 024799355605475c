#include "FaceOnScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace vorlund::test
{
namespace
{
struct Rgb
{
    int red, green, blue;
};

// Within about 4 % in every channel, as anti-aliasing and gradients allow.
bool near (const Rgb& pixel, const Rgb& colour)
{
    constexpr int tolerance = 10;
    return std::abs (pixel.red - colour.red) <= tolerance && std::abs (pixel.green - colour.green) <= tolerance
           && std::abs (pixel.blue - colour.blue) <= tolerance;
}

int channel (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const auto top = mask >> shift;
    return static_cast<int> (((pixel >> shift) & top) * 255 / top);
}
} // namespace

std::optional<FaceColours> faceColoursInWindow (unsigned long window)
{
    std::unique_ptr<Display, decltype (&XCloseDisplay)> display (XOpenDisplay (nullptr), &XCloseDisplay);
    if (display == nullptr)
        return std::nullopt;

    // A window that is gone raises an X error; the default handler would end
    // the process, so errors are ignored while this display reads.
    const auto previousHandler = XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    struct RestoreHandler
    {
        XErrorHandler handler;
        ~RestoreHandler() { XSetErrorHandler (handler); }
    } restore{ previousHandler };

    XWindowAttributes attributes{};
    if (XGetWindowAttributes (display.get(), window, &attributes) == 0 || attributes.map_state != IsViewable)
        return std::nullopt;

    const auto width = std::min (attributes.width, 1024);
    const auto height = std::min (attributes.height, 512);
    // XDestroyImage is a macro: no function to point at.
    const auto destroyImage = [] (XImage* image) { XDestroyImage (image); };
    std::unique_ptr<XImage, decltype (destroyImage)> image (
        XGetImage (display.get(), window, 0, 0, static_cast<unsigned> (width), static_cast<unsigned> (height),
                   AllPlanes, ZPixmap),
        destroyImage);
    if (image == nullptr || width <= 0 || height <= 0)
        return std::nullopt;

    constexpr Rgb surface{ 0x2d, 0x2d, 0x2d };
    constexpr Rgb accent{ 0xd4, 0x53, 0x7e };
    long surfacePixels = 0, accentPixels = 0;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto pixel = XGetPixel (image.get(), x, y);
            const Rgb rgb{ channel (pixel, image->red_mask), channel (pixel, image->green_mask),
                           channel (pixel, image->blue_mask) };
            surfacePixels += near (rgb, surface) ? 1 : 0;
            accentPixels += near (rgb, accent) ? 1 : 0;
        }
    }
    // Shares of the editor's whole area, so a window smaller than the editor
    // cannot pass.
    constexpr double editorPixels = 1024.0 * 512.0;
    return FaceColours{ static_cast<double> (surfacePixels) / editorPixels,
                        static_cast<double> (accentPixels) / editorPixels };
}

} // namespace vorlund::test
