// wait-for-map: starts a program and measures how long it takes to put its
// first top-level window on the X display, for the start-up benchmarks.
//
//   wait-for-map [--timeout SECONDS] PROGRAM [ARGUMENT...]
//
// Prints one line to standard output: the milliseconds from just before the
// program's exec until this process received the X server's MapNotify of the
// window, the program's peak resident memory at that moment (VmHWM of
// /proc/PID/status, KiB), and the resident memory then of its web view's
// helper processes (VmRSS of each descendant named WebKit..., summed, KiB;
// 0 without a web view), e.g. "412.6 183420 95112". Then it kills the
// program's process group. The program inherits the environment; its standard output
// goes to standard error, so standard output carries only the figures. A
// line naming the window that counted goes to standard error.
//
// Which window counts: the first top-level window (a child of the root;
// override-redirect ones such as menus and tooltips don't count) mapped after
// the start whose _NET_WM_PID names the program or one of its descendants.
// A window without _NET_WM_PID counts when its X client is new: its resource
// id base is neither ours nor that of any window that existed at the start.
// Toolkits set _NET_WM_PID before they map a window, so the fallback serves
// bare Xlib programs; with several programs starting at once it may pick
// another one's window, which the benchmark never does. Under a reparenting
// window manager the window is followed into its frame.
//
// Exit status: 0 with the figures; 1 when the display is unusable, the program
// could not start, or it ended or the timeout (default 60 s) passed before its
// window showed; 2 on a usage error; 128+N when stopped by signal N.
#include "bench/child_start.h"
#include "bench/proc_info.h"
#include "bench/x_client_ids.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <set>
#include <sys/wait.h>

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void OnStopSignal(int signal) {
    stopSignal = signal;
}

// Windows vanish between the event that names them and the query about them;
// such a failed query means "not that window", never the end of the program.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

class WindowMatcher {
public:
    explicit WindowMatcher(Display* display) : m_display(display) {
        m_pidAtom = XInternAtom(display, "_NET_WM_PID", False);
        m_idMask = sr_bench::ClientIdMask(display);
    }

    void SetProgram(pid_t pid) { m_child = pid; }

    // Records the X clients that own a window now, before the program starts.
    void NoteExistingClients() {
        m_oldClients.insert(sr_bench::OwnClientBase(m_display));
        Window root = DefaultRootWindow(m_display), parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(m_display, root, &root, &parent, &children, &count) != 0) {
            for (unsigned int i = 0; i < count; ++i) {
                m_oldClients.insert(children[i] & ~m_idMask);
            }
            XFree(children);
        }
    }

    // The window whose map counts, or 0 while the event is about another one.
    Window Mapped(const XEvent& event) {
        const Window root = DefaultRootWindow(m_display);
        if (event.type == MapNotify) {
            const XMapEvent& map = event.xmap;
            if (map.event == root && !map.override_redirect && IsTheProgramsWindow(map.window)) {
                return map.window;
            }
            // Only windows followed out of the root have their own map selected.
            return map.event == map.window ? map.window : 0;
        }
        if (event.type == ReparentNotify) {
            const XReparentEvent& moved = event.xreparent;
            if (moved.event == root && moved.parent != root && !moved.override_redirect &&
                IsTheProgramsWindow(moved.window)) {
                return Follow(moved.window);
            }
        }
        return 0;
    }

private:
    bool IsTheProgramsWindow(Window window) {
        unsigned long pid = 0;
        if (ReadPid(window, pid)) {
            return sr_bench::IsSameOrDescendant(static_cast<pid_t>(pid), m_child);
        }
        return m_oldClients.count(window & ~m_idMask) == 0;
    }

    bool ReadPid(Window window, unsigned long& pid) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const int status = XGetWindowProperty(m_display, window, m_pidAtom, 0, 1, False,
                                              XA_CARDINAL, &type, &format, &items, &after, &data);
        const bool found = status == Success && type == XA_CARDINAL && format == 32 && items == 1 &&
                           data != nullptr;
        if (found) {
            pid = *reinterpret_cast<unsigned long*>(data); // format 32 arrives as long
        }
        if (data != nullptr) {
            XFree(data);
        }
        return found;
    }

    // A window manager took the window into a frame before mapping it: its own
    // map now reaches us through StructureNotify. When the manager was quicker
    // than that selection, the window counts as mapped now.
    Window Follow(Window window) {
        XSelectInput(m_display, window, StructureNotifyMask);
        XWindowAttributes attributes;
        if (XGetWindowAttributes(m_display, window, &attributes) != 0 &&
            attributes.map_state != IsUnmapped) {
            return window;
        }
        return 0;
    }

    Display* m_display;
    pid_t m_child = -1;
    Atom m_pidAtom = None;
    XID m_idMask = 0;
    std::set<XID> m_oldClients;
};

bool ParseArguments(int argc, char** argv, double& timeoutSeconds, char**& command) {
    int i = 1;
    if (i + 1 < argc && std::strcmp(argv[i], "--timeout") == 0) {
        char* end = nullptr;
        timeoutSeconds = std::strtod(argv[i + 1], &end);
        if (end == argv[i + 1] || *end != '\0' || !(timeoutSeconds > 0)) {
            return false;
        }
        i += 2;
    }
    if (i >= argc || argv[i][0] == '-') {
        return false;
    }
    command = argv + i;
    return true;
}

void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal; // no SA_RESTART: the wait below wakes up
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
}

// Waits for the program's window; prints the figures and returns 0, or
// explains on standard error and returns the exit status.
int Measure(Display* display, WindowMatcher& matcher, const sr_bench::StartedChild& child,
            double timeoutSeconds) {
    const double deadline = sr_bench::MonotonicMs() + timeoutSeconds * 1000.0;
    const int fd = ConnectionNumber(display);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            const Window window = matcher.Mapped(event);
            if (window != 0) {
                const double elapsed = sr_bench::MonotonicMs() - child.execMs;
                const long peakKiB = sr_bench::PeakResidentKiB(child.pid);
                const long helpersKiB = sr_bench::DescendantsResidentKiB(child.pid, "WebKit");
                std::printf("%.1f %ld %ld\n", elapsed, peakKiB, helpersKiB);
                std::fflush(stdout);
                char* title = nullptr;
                XFetchName(display, window, &title);
                std::fprintf(stderr, "wait-for-map: window 0x%lx \"%s\" of pid %d mapped\n", window,
                             title != nullptr ? title : "", static_cast<int>(child.pid));
                XFree(title);
                return peakKiB >= 0 ? 0 : 1;
            }
        }
        int status = 0;
        if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
            const bool exited = WIFEXITED(status);
            std::fprintf(stderr, "wait-for-map: %s ended (%s %d) before its window showed\n",
                         child.name, exited ? "exit status" : "signal",
                         exited ? WEXITSTATUS(status) : WTERMSIG(status));
            return 1;
        }
        if (stopSignal != 0) {
            return 128 + stopSignal;
        }
        const double left = deadline - sr_bench::MonotonicMs();
        if (left <= 0) {
            std::fprintf(stderr, "wait-for-map: no window of %s within %.0f s\n", child.name,
                         timeoutSeconds);
            return 1;
        }
        // Short slices so the end of the program is noticed; an event wakes at once.
        pollfd wake{fd, POLLIN, 0};
        poll(&wake, 1, left < 50 ? static_cast<int>(left) + 1 : 50);
    }
}

} // namespace

int main(int argc, char** argv) {
    double timeoutSeconds = 60;
    char** command = nullptr;
    if (!ParseArguments(argc, argv, timeoutSeconds, command)) {
        std::fprintf(stderr, "usage: wait-for-map [--timeout SECONDS] PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "wait-for-map: cannot open the display \"%s\"\n",
                     std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "");
        return 1;
    }
    XSetErrorHandler(IgnoreXError);
    InstallStopHandlers();
    // The selection is in force at the server before the program can map anything.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    WindowMatcher matcher(display);
    matcher.NoteExistingClients();
    sr_bench::StartedChild child;
    if (!sr_bench::StartChild(command, ConnectionNumber(display), child)) {
        return 1;
    }
    matcher.SetProgram(child.pid);
    const int result = Measure(display, matcher, child, timeoutSeconds);
    sr_bench::KillChild(child.pid);
    XCloseDisplay(display);
    return result;
}
