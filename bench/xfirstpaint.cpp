// Start-up as the user sees it, timed from outside the program: from the
// moment the process is started until the X server reports the first
// drawing on the screen (a DAMAGE event; nothing else runs on the server),
// after which the program is ended. Works for any X client, so the shipped program and a bare Qt
// program are timed alike.
//
//   xfirstpaint PROGRAM [ARG...]   prints the milliseconds; exit status 1
//                                  when the program ends or ten seconds
//                                  pass before it draws, 2 on a usage or
//                                  display error
//
// The DAMAGE extension's requests are sent by hand from its protocol header
// (x11proto-dev), which Xlib's development files bring along.

// The standard headers first: Xlibint.h defines min and max as macros.
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/extensions/damageproto.h>

namespace {

using Clock = std::chrono::steady_clock;

int gDamageOpcode = 0;

// Xlib drops events it does not know; this one keeps a damage report's
// window.
Bool damageToEvent(Display*, XEvent* event, xEvent* wire) {
    const auto* notify = reinterpret_cast<const xDamageNotifyEvent*>(wire);
    event->xany.type = notify->type & 0x7F;
    event->xany.window = notify->drawable;
    return True;
}

// Sends one DAMAGE request: `Request` is its wire form, `minor` its number
// in the extension and `size` its length on the wire (its sz_ constant);
// `fill` sets the fields of its own. A given `reply` is waited for before
// the display is unlocked. Xlib's request macros name the display "dpy".
template <class Request, class Fill>
Status sendDamageRequest(Display* dpy, int minor, std::size_t size, Fill fill,
                         xReply* reply = nullptr) {
    LockDisplay(dpy);
    auto* request = static_cast<Request*>(_XGetRequest(dpy, static_cast<CARD8>(minor), size));
    request->reqType = static_cast<CARD8>(gDamageOpcode);
    request->damageReqType = static_cast<CARD8>(minor);
    fill(*request);
    const Status ok = reply ? _XReply(dpy, reply, 0, xTrue) : 1;
    UnlockDisplay(dpy);
    SyncHandle();
    return ok;
}

bool queryDamageVersion(Display* dpy) {
    xDamageQueryVersionReply reply{};
    return sendDamageRequest<xDamageQueryVersionReq>(
               dpy, X_DamageQueryVersion, sz_xDamageQueryVersionReq,
               [](xDamageQueryVersionReq& request) {
                   request.majorVersion = DAMAGE_MAJOR;
                   request.minorVersion = DAMAGE_MINOR;
               },
               reinterpret_cast<xReply*>(&reply)) != 0;
}

XID watchDamage(Display* dpy, Window window) {
    XID damage = 0;
    sendDamageRequest<xDamageCreateReq>(dpy, X_DamageCreate, sz_xDamageCreateReq,
                                        [&](xDamageCreateReq& request) {
                                            damage = XAllocID(dpy);
                                            request.damage = static_cast<CARD32>(damage);
                                            request.drawable = static_cast<CARD32>(window);
                                            request.level = XDamageReportNonEmpty;
                                        });
    return damage;
}

// Empties the damage gathered so far, so that the next report is new.
void clearDamage(Display* dpy, XID damage) {
    sendDamageRequest<xDamageSubtractReq>(dpy, X_DamageSubtract, sz_xDamageSubtractReq,
                                          [&](xDamageSubtractReq& request) {
                                              request.damage = static_cast<CARD32>(damage);
                                              request.repair = None;
                                              request.parts = None;
                                          });
}

// Waits until something is drawn on the screen; 0 then, 1 when the program
// ends or ten seconds pass first.
int waitForFirstDrawing(Display* display, int damageEvent, pid_t child, Clock::time_point start) {
    const Clock::time_point deadline = start + std::chrono::seconds(10);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == damageEvent + XDamageNotify) {
                const std::chrono::duration<double, std::milli> took = Clock::now() - start;
                std::printf("%.3f\n", took.count());
                return 0;
            }
        }
        XFlush(display);
        if (Clock::now() > deadline || waitpid(child, nullptr, WNOHANG) == child) {
            std::fprintf(stderr, "xfirstpaint: the program drew nothing\n");
            return 1;
        }
        pollfd wait{ConnectionNumber(display), POLLIN, 0};
        poll(&wait, 1, 10);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: xfirstpaint PROGRAM [ARG...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xfirstpaint: cannot open the display\n");
        return 2;
    }
    int damageEvent = 0;
    int damageError = 0;
    if (!XQueryExtension(display, DAMAGE_NAME, &gDamageOpcode, &damageEvent, &damageError) ||
        !queryDamageVersion(display)) {
        std::fprintf(stderr, "xfirstpaint: the X server has no DAMAGE extension\n");
        return 2;
    }
    XESetWireToEvent(display, damageEvent + XDamageNotify, damageToEvent);
    // Damage on the root window reports drawing into any window on the
    // screen, so no window of the program can be drawn before it is watched.
    // A new damage object starts with a report of its own: it is cleared,
    // and the events before the start are dropped.
    const XID damage = watchDamage(display, DefaultRootWindow(display));
    XSync(display, False);
    clearDamage(display, damage);
    XSync(display, True);

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        std::perror(argv[1]);
        _exit(127);
    }

    const int status = waitForFirstDrawing(display, damageEvent, child, start);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    return status;
}
