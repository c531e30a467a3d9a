// What the window tells the server and the window manager, and what it asks of them: the
// atoms it names things by, the screen's room for windows, a visual for the page's pixels, its
// caption, its size hints, close button, icon and fullscreen state.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

// The atoms the window uses, interned once as it opens.
struct XAtoms {
  Atom protocols = None, deleteWindow = None, utf8 = None, netName = None, netIconName = None,
       netState = None, netFullscreen = None, netPid = None, workArea = None;
};

XAtoms atomsOf(Display* display);
// The screen's room for windows: the window manager's work area where it names one.
void usableSize(Display* display, const XAtoms& atoms, int& width, int& height);
// A TrueColor visual whose pixels are the page's 0xRRGGBB, the default one where it is; on a
// display that has none, a TrueColor visual of its own depth, whose pixels the puts convert.
bool pageVisual(Display* display, XVisualInfo& found);
// The caption as _NET_WM_NAME (UTF-8) and as WM_NAME, for the window and its icon.
void setWindowCaption(Display* display, Window window, const XAtoms& atoms,
                      const std::string& title);
// What a window manager reads before the window is mapped: who it is, its smallest size (the
// page's own, unless fullscreen), its close button, its icons, fullscreen.
void describeWindow(Display* display, Window window, const XAtoms& atoms, bool fullscreen, int left,
                    int top);
