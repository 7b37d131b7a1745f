// x11_painted WINDOW_ID SECONDS: waits until the program behind an X window has
// painted into it and shows something else than black. Exit status 0 when it
// has, 1 when it hasn't within SECONDS, 2 when there is no such window.
//
// A window that is mapped but not yet painted shows whatever was on the screen
// beneath it (JUCE creates its windows without a background), so its pixels
// alone can't tell: over another window it looks painted already. So the probe
// asks the X server to send the window an Expose (XClearArea, which changes
// nothing on the screen) and watches it with the DAMAGE extension. A program
// repaints what is exposed: drawing into the window after that means it has
// handled its events up to ours and painted. One whose message thread is busy
// draws nothing until it is free again.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace
{
    bool hadError = false;

    int noteError (Display*, XErrorEvent*)
    {
        hadError = true;
        return 0;
    }

    bool showsOtherThanBlack (Display* display, Window window)
    {
        XWindowAttributes attributes;

        if (! XGetWindowAttributes (display, window, &attributes))
            return false;

        auto* image = XGetImage (display, window, 0, 0, (unsigned int) attributes.width,
                                 (unsigned int) attributes.height, AllPlanes, ZPixmap);

        if (image == nullptr)
            return false;

        auto found = false;

        for (int y = 0; y < image->height && ! found; ++y)
            for (int x = 0; x < image->width && ! found; ++x)
                found = XGetPixel (image, x, y) != 0;

        XDestroyImage (image);
        return found;
    }
}

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: x11_painted WINDOW_ID SECONDS\n";
        return 2;
    }

    const auto window = (Window) std::strtoul (argv[1], nullptr, 0);
    const auto deadline = std::chrono::steady_clock::now()
                          + std::chrono::milliseconds ((long long) (std::atof (argv[2]) * 1000.0));

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        std::cerr << "x11_painted: cannot open the display\n";
        return 2;
    }

    int eventBase = 0, errorBase = 0;

    if (! XDamageQueryExtension (display, &eventBase, &errorBase))
    {
        std::cerr << "x11_painted: the X server has no DAMAGE extension\n";
        return 2;
    }

    XSetErrorHandler (noteError);
    const auto damage = XDamageCreate (display, window, XDamageReportNonEmpty);
    XClearArea (display, window, 0, 0, 0, 0, True);
    XSync (display, False);

    if (hadError)
    {
        std::cerr << "x11_painted: no window " << argv[1] << "\n";
        return 2;
    }

    auto drawn = false;
    auto status = 1;

    while (std::chrono::steady_clock::now() < deadline)
    {
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);

            if (event.type == eventBase + XDamageNotify)
                drawn = true;
        }

        if (drawn && showsOtherThanBlack (display, window))
        {
            status = 0;
            break;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    XDamageDestroy (display, damage);
    XCloseDisplay (display);
    return status;
}
