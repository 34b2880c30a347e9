// A bare virtual X server (xvfb-run without a window manager) lacks the window-manager atoms such as
// WM_PROTOCOLS, which only a window manager creates. The framework looks them up without creating
// them, once, when it first talks to the display, and then sets window properties with atom 0, which
// the server rejects with BadAtom; Xlib's default error handler ends the process. So before main()
// runs, this connection creates the atoms and stays open for the life of the program (closing the
// last connection would reset the server and forget them). It does nothing without a display.
// A server that resets when its last client leaves drops a client that connects in that moment, and
// this one's first write then ends the process with SIGPIPE: tools/test.sh starts it with -noreset.

#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>

namespace
{
class WindowManagerAtoms
{
public:
    WindowManagerAtoms()
    {
        const auto* displayName = std::getenv ("DISPLAY");
        if (displayName == nullptr || *displayName == '\0')
            return;

        library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;

        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        auto* openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
        auto* internAtom = reinterpret_cast<InternAtom> (dlsym (library, "XInternAtom"));
        if (openDisplay == nullptr || internAtom == nullptr || (display = openDisplay (nullptr)) == nullptr)
            return;

        for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                                  "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                                  "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            internAtom (display, name, 0); // 0: create it when missing

        using Sync = int (*) (void*, int);
        if (auto* sync = reinterpret_cast<Sync> (dlsym (library, "XSync")))
            sync (display, 0); // the atoms exist on the server before the framework asks for them
    }

    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

private:
    void* library = nullptr;
    void* display = nullptr; // kept open on purpose until the process ends
};

const WindowManagerAtoms windowManagerAtoms;
} // namespace
