/*
 * X11 version of the desktop helpers. A display exists when DISPLAY is set and non-empty, window
 * pixels are fetched with XGetImage over a separate display connection and rescaled channel by
 * channel from the image's masks, and resident memory comes from the VmRSS line of
 * /proc/self/status.
 */
#include "tools/host/WindowCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace kestrova::host
{
bool haveDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

juce::Image grabWindow (juce::Component& window)
{
    auto* peer = window.getPeer();

    if (peer == nullptr)
        return {};

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return {};

    const auto id = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    const int w = window.getWidth(), h = window.getHeight();
    juce::Image image;

    if (auto* x = XGetImage (display, id, 0, 0, (unsigned) w, (unsigned) h, AllPlanes, ZPixmap))
    {
        image = juce::Image (juce::Image::RGB, w, h, false);
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        // Counts a mask's trailing zero bits, e.g. 16 for 0xff0000, and gives 0 for a zero mask.
        const auto shiftOf = [] (unsigned long mask)
        {
            int shift = 0;
            while (mask != 0 && (mask & 1) == 0)
            {
                mask >>= 1;
                ++shift;
            }
            return shift;
        };
        const auto channel = [&] (unsigned long pixel, unsigned long mask)
        {
            // Scales the masked field to 0..255: a 5-bit mask 0xf800 gives a max of 31, and a full
            // field of 31 maps to 255.
            const auto max = mask >> shiftOf (mask);
            return (juce::uint8) (max == 0 ? 0 : ((pixel & mask) >> shiftOf (mask)) * 255 / max);
        };

        for (int y = 0; y < h; ++y)
            for (int xPos = 0; xPos < w; ++xPos)
            {
                const auto p = XGetPixel (x, xPos, y);
                pixels.setPixelColour (xPos, y, juce::Colour (channel (p, x->red_mask), channel (p, x->green_mask),
                                                              channel (p, x->blue_mask)));
            }

        XDestroyImage (x);
    }

    XCloseDisplay (display);
    return image;
}

long residentKilobytes()
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stol (line.substr (6));

    return -1;
}

} // namespace kestrova::host
