/*
 * Windows version of the desktop helpers. A display is always assumed, window pixels are copied
 * from the window's device context into a 32-bit top-down DIB and converted to a JUCE RGB image,
 * and resident memory is the process working set.
 */
#include "tools/host/WindowCapture.h"

#include <windows.h>
#include <psapi.h>

namespace kestrova::host
{
bool haveDisplay()
{
    return true;
}

juce::Image grabWindow (juce::Component& window)
{
    auto* peer = window.getPeer();

    if (peer == nullptr)
        return {};

    const auto hwnd = static_cast<HWND> (peer->getNativeHandle());
    const int w = window.getWidth(), h = window.getHeight();
    juce::Image image;

    // The window's device context holds what is on screen, child windows (the plug-in's) included.
    HDC source = ::GetDC (hwnd);
    HDC copy = ::CreateCompatibleDC (source);
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection (copy, &info, DIB_RGB_COLORS, &bits, nullptr, 0);

    if (bitmap != nullptr)
    {
        auto* previous = ::SelectObject (copy, bitmap);

        // When the copy fails the image stays null, so callers get an invalid image just as for a
        // window without a peer.
        if (::BitBlt (copy, 0, 0, w, h, source, 0, 0, SRCCOPY))
        {
            image = juce::Image (juce::Image::RGB, w, h, false);
            juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
            const auto* row = static_cast<const juce::uint8*> (bits);

            // Each DIB row is 4 * w bytes in blue, green, red, unused order, which puts red at
            // offset 2 and blue at offset 0.
            for (int y = 0; y < h; ++y, row += 4 * w)
                for (int x = 0; x < w; ++x)
                    pixels.setPixelColour (x, y, juce::Colour (row[4 * x + 2], row[4 * x + 1], row[4 * x]));
        }

        ::SelectObject (copy, previous);
        ::DeleteObject (bitmap);
    }

    ::DeleteDC (copy);
    ::ReleaseDC (hwnd, source);
    return image;
}

long residentKilobytes()
{
    PROCESS_MEMORY_COUNTERS counters {};
    counters.cb = sizeof (counters);

    if (! ::GetProcessMemoryInfo (::GetCurrentProcess(), &counters, sizeof (counters)))
        return -1;

    // WorkingSetSize is in bytes.
    return static_cast<long> (counters.WorkingSetSize / 1024);
}
} // namespace kestrova::host
