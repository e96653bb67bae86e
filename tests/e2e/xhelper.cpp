// The two things the end-to-end test needs from the X server that xdotool
// cannot do:
//
//   velunor_e2e_x close WINDOW   asks WINDOW to close the way a window
//                                manager's close control does (a
//                                WM_DELETE_WINDOW message); the test's X
//                                server runs no window manager.
//   velunor_e2e_x clipboard      prints the CLIPBOARD selection as UTF-8
//                                (what a message box puts there on Ctrl+C).
//
// Exit status 0 on success, 1 when the display, the window or the selection
// is not there, 2 on a usage error.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

int closeWindow(Display* display, const char* windowArgument) {
    char* end = nullptr;
    const unsigned long window = std::strtoul(windowArgument, &end, 0);
    if (end == windowArgument || *end != '\0' || window == 0) {
        std::fprintf(stderr, "velunor_e2e_x: not a window id: %s\n", windowArgument);
        return 2;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    if (XSendEvent(display, window, False, NoEventMask, &event) == 0)
        return 1;
    XSync(display, False);
    return 0;
}

// Asks the selection's owner for its text and waits (at most five seconds)
// for the answer; the selection is small, so no incremental transfer.
int printClipboard(Display* display) {
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom target = XInternAtom(display, "VELUNOR_E2E_SELECTION", False);
    if (XGetSelectionOwner(display, clipboard) == None) {
        std::fprintf(stderr, "velunor_e2e_x: the clipboard is empty\n");
        return 1;
    }
    const Window requestor =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(display, clipboard, utf8, target, requestor, CurrentTime);
    XFlush(display);

    const std::time_t deadline = std::time(nullptr) + 5;
    while (std::time(nullptr) <= deadline) {
        XEvent event;
        if (XCheckTypedWindowEvent(display, requestor, SelectionNotify, &event) == 0) {
            struct timespec pause {
                0, 20'000'000
            };
            nanosleep(&pause, nullptr);
            continue;
        }
        if (event.xselection.property == None) {
            std::fprintf(stderr, "velunor_e2e_x: the clipboard holds no text\n");
            return 1;
        }
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, requestor, target, 0, 1 << 20, True, AnyPropertyType, &type,
                               &format, &count, &remaining, &data) != Success ||
            data == nullptr || format != 8)
            return 1;
        std::fwrite(data, 1, count, stdout);
        XFree(data);
        return 0;
    }
    std::fprintf(stderr, "velunor_e2e_x: no answer from the clipboard's owner\n");
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (!((command == "close" && argc == 3) || (command == "clipboard" && argc == 2))) {
        std::fprintf(stderr, "usage: velunor_e2e_x close WINDOW | clipboard\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "velunor_e2e_x: cannot open the display\n");
        return 1;
    }
    const int status = command == "close" ? closeWindow(display, argv[2]) : printClipboard(display);
    XCloseDisplay(display);
    return status;
}
