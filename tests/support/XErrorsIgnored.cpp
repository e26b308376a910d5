#include <X11/Xlib.h>

// A test program is a host, not a JUCE application: JUCE installs its tolerant X error handlers only
// in stand-alone applications, and Xlib's default handler ends the process on any error, such as a
// request about a window the server has just destroyed (a dialog asking about its closed parent).
// Hosts install a handler of their own; so do the window tests, before main.
namespace
{
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

[[maybe_unused]] const auto previousHandler = XSetErrorHandler (ignoreXError);
} // namespace
