#!/usr/bin/env python3
"""Waits for a message box (a top-level dialog window) on the X display and
closes it as a window manager's close button does, then prints its title.

Usage: close_message_box.py SECONDS
Exit status 0 when a box was closed, 1 when none came within SECONDS."""
import ctypes
import os
import sys
import time


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("l", ctypes.c_long * 5),
    ]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
        ("root", ctypes.c_ulong), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
        ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
        ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p),
    ]


CLIENT_MESSAGE = 33
IS_VIEWABLE = 2


def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 60.0
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                             ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                             ctypes.POINTER(ctypes.c_uint)]
    x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                     ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
    x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    x.XFree.argtypes = [ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
    x.XSetErrorHandler.restype = ctypes.c_void_p
    x.XSetErrorHandler.argtypes = [ctypes.c_void_p]

    # A window listed may be gone by the time it is asked about (the game
    # makes and drops windows as it starts): the call fails and the window
    # is passed over. Xlib's own handler would end this script, unheard.
    ignore_errors = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, error: 0)
    x.XSetErrorHandler(ctypes.cast(ignore_errors, ctypes.c_void_p))

    # The closer may start before the server takes connections, or while it
    # is too busy to: it keeps trying until its time is up.
    end = time.monotonic() + seconds
    display = x.XOpenDisplay(None)
    while not display and time.monotonic() < end:
        time.sleep(0.1)
        display = x.XOpenDisplay(None)
    if not display:
        print("close_message_box: display %s could not be opened" % os.environ.get("DISPLAY", "(unset)"))
        return 1
    root = x.XDefaultRootWindow(display)
    window_type = x.XInternAtom(display, b"_NET_WM_WINDOW_TYPE", 0)
    dialog = x.XInternAtom(display, b"_NET_WM_WINDOW_TYPE_DIALOG", 0)
    protocols = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    delete = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)

    def children(window):
        root_out, parent = ctypes.c_ulong(), ctypes.c_ulong()
        kids, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not x.XQueryTree(display, window, ctypes.byref(root_out), ctypes.byref(parent), ctypes.byref(kids),
                            ctypes.byref(count)):
            return []
        out = [kids[i] for i in range(count.value)]
        if kids:
            x.XFree(kids)
        return out

    def is_dialog(window):
        actual, fmt = ctypes.c_ulong(), ctypes.c_int()
        items, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        if x.XGetWindowProperty(display, window, window_type, 0, 16, 0, 4, ctypes.byref(actual), ctypes.byref(fmt),
                                ctypes.byref(items), ctypes.byref(after), ctypes.byref(data)) != 0:
            return False
        found = False
        if data.value and fmt.value == 32:
            atoms = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))
            found = any(atoms[i] == dialog for i in range(items.value))
        if data.value:
            x.XFree(data)
        return found

    def viewable(window):
        attributes = XWindowAttributes()
        return bool(x.XGetWindowAttributes(display, window, ctypes.byref(attributes))) and \
            attributes.map_state == IS_VIEWABLE

    while time.monotonic() < end:
        for window in children(root):
            if not is_dialog(window) or not viewable(window):
                continue
            name = ctypes.c_char_p()
            title = ""
            if x.XFetchName(display, window, ctypes.byref(name)) and name.value is not None:
                title = name.value.decode("utf-8", "replace")
            event = XEvent()
            event.xclient.type = CLIENT_MESSAGE
            event.xclient.window = window
            event.xclient.message_type = protocols
            event.xclient.format = 32
            event.xclient.l[0] = delete
            x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
            x.XSync(display, 0)
            print("closed message box: " + title)
            x.XCloseDisplay(display)
            return 0
        time.sleep(0.1)
    x.XCloseDisplay(display)
    print("close_message_box: no message box came")
    return 1


if __name__ == "__main__":
    sys.exit(main())
