// x11_painted WINDOW_ID SECONDS: waits until the program behind an X window has
// handled every event sent to the window so far and painted, and the window
// shows something else than black. Exit status 0 when it has, 1 when it hasn't
// within SECONDS, 2 when there is no such window (or it went).
//
// A window that is mapped but not yet painted shows whatever was on the screen
// beneath it (JUCE creates its windows without a background), so its pixels
// alone can't tell: over another window it looks painted already. So the probe
// asks the X server to send the window an Expose of its top left pixel
// (XClearArea, which changes nothing on the screen) and watches the window with
// the DAMAGE extension (of the first pixel on the screen, for a window partly
// off it). A program takes its events in order and repaints what is
// exposed: drawing over that pixel means it has handled everything sent before
// our Expose (a click, a key) and painted since. A program whose message thread
// is busy draws nothing until it is free again. Other drawing (a progress bar, an
// area a closed dialog uncovered) doesn't count; and as a repaint of the whole
// window could have been pending anyway, it takes two rounds.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <utility>

namespace
{
bool hadError = false;

int noteError (Display*, XErrorEvent*)
{
    hadError = true;
    return 0;
}

/** The part of the window that lies on the screen, in the window's own
    coordinates: a window partly off the screen (a dialog centred over a
    window at the screen's edge) gets no Expose, and gives no image, of the
    rest.
*/
XRectangle visibleArea (Display* display, Window window)
{
    XWindowAttributes attributes, rootAttributes;
    int rootX = 0, rootY = 0;
    Window child = 0;

    if (! XGetWindowAttributes (display, window, &attributes)
        || ! XGetWindowAttributes (display, attributes.root, &rootAttributes)
        || ! XTranslateCoordinates (display, window, attributes.root, 0, 0, &rootX, &rootY, &child))
        return {};

    const auto left = std::max (0, -rootX), top = std::max (0, -rootY);
    const auto right = std::min (attributes.width, rootAttributes.width - rootX);
    const auto bottom = std::min (attributes.height, rootAttributes.height - rootY);

    if (right <= left || bottom <= top)
        return {};

    return { (short) left, (short) top, (unsigned short) (right - left), (unsigned short) (bottom - top) };
}

bool showsOtherThanBlack (Display* display, Window window)
{
    const auto area = visibleArea (display, window);

    if (area.width == 0 || area.height == 0)
        return false;

    auto* image = XGetImage (display, window, area.x, area.y, area.width, area.height, AllPlanes, ZPixmap);

    if (image == nullptr)
        return false;

    auto found = false;

    for (int y = 0; y < image->height && ! found; ++y)
        for (int x = 0; x < image->width && ! found; ++x)
            found = XGetPixel (image, x, y) != 0;

    XDestroyImage (image);
    return found;
}
} // namespace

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
    const auto damage = XDamageCreate (display, window, XDamageReportRawRectangles);
    XSync (display, False);

    if (hadError)
    {
        std::cerr << "x11_painted: no window " << argv[1] << "\n";
        return 2;
    }

    // The probe is the top left pixel of the part on the screen.
    const auto probe = visibleArea (display, window);
    const auto coversProbe = [probe] (const XRectangle& r) {
        return r.x <= probe.x && r.y <= probe.y && r.x + r.width > probe.x && r.y + r.height > probe.y;
    };

    auto status = 1;
    auto roundsLeft = 2;
    auto exposed = false;
    auto lastExpose = std::chrono::steady_clock::now();

    while (std::chrono::steady_clock::now() < deadline)
    {
        // Now and then an Expose comes to nothing (a busy program may drop a
        // repaint it has already scheduled): ask again while waiting. Any
        // drawing after the first one of a round still means the program has
        // come past everything sent before it.
        if (roundsLeft > 0 && (! exposed || std::chrono::steady_clock::now() - lastExpose > std::chrono::milliseconds (100)))
        {
            XClearArea (display, window, probe.x, probe.y, 1, 1, True);
            XFlush (display);
            exposed = true;
            lastExpose = std::chrono::steady_clock::now();
        }

        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);

            if (event.type == eventBase + XDamageNotify
                && coversProbe (reinterpret_cast<XDamageNotifyEvent&> (event).area)
                && exposed)
            {
                exposed = false;
                --roundsLeft;
            }
        }

        if (roundsLeft <= 0 && showsOtherThanBlack (display, window))
        {
            status = 0;
            break;
        }

        // The window may go before it ever paints (JUCE makes some windows anew
        // while it sets them up): say so at once.
        XSync (display, False);

        if (std::exchange (hadError, false))
        {
            XWindowAttributes attributes;

            if (! XGetWindowAttributes (display, window, &attributes))
            {
                status = 2;
                break;
            }
        }

        if (exposed || roundsLeft <= 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    XDamageDestroy (display, damage);
    XCloseDisplay (display);
    return status;
}
