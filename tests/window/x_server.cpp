// Xlib and the XTest extension for the window tests.
#include "x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <bit>
#include <vector>

namespace window_test {

// Holds the Xlib display pointer so Xlib types stay out of the header; it is null when the server
// could not be reached.
struct XServer::Connection {
  ::Display* display = nullptr;
};

namespace {

// Reads _NET_WM_NAME as UTF8_STRING first. Its length of 1024 is in 32-bit units, and with format
// 8 the count is in bytes. When that property is absent or of another type, falls back to WM_NAME;
// empty when the window has neither.
std::string TitleOf(::Display* display, ::Window window) {
  // The UTF-8 title of modern programs first, then the classic one.
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
  }
  char* name = nullptr;
  if (XFetchName(display, window, &name) != 0 && name != nullptr) {
    title = name;
    XFree(name);
  }
  return title;
}

::Window Search(::Display* display, ::Window parent, const std::string& title) {
  ::Window root = 0;
  ::Window up = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  // The search is depth-first, each window before its children; a failed tree query ends that
  // branch with 0.
  if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) return 0;
  // The children are copied so the Xlib array can be freed before the recursion below.
  std::vector<::Window> list(children, children + count);
  if (children != nullptr) XFree(children);
  for (::Window child : list) {
    XWindowAttributes attributes{};
    // Only viewable windows match, yet the search still descends into unmapped ones and into
    // windows whose attributes cannot be read.
    if (XGetWindowAttributes(display, child, &attributes) != 0 && attributes.map_state == IsViewable &&
        TitleOf(display, child) == title) {
      return child;
    }
    if (const ::Window found = Search(display, child, title); found != 0) return found;
  }
  return 0;
}

// The value of a pixel component under a mask, scaled to 8 bits.
uint8_t Component(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  // A 5-bit mask 0xF800 gives shift 11 and bits 5, so a value of 31 becomes 31 << 3 = 248; an
  // 8-bit mask passes its value through, and a 10-bit one drops its lowest 2 bits.
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const unsigned long value = (pixel & mask) >> shift;
  return static_cast<uint8_t>(bits >= 8 ? value >> (bits - 8) : value << (8 - bits));
}

}  // namespace

// A null name makes XOpenDisplay use the DISPLAY environment variable; a failed open leaves
// display null, which Connected reports, and the other methods expect a connection.
XServer::XServer() : connection_(std::make_unique<Connection>()) { connection_->display = XOpenDisplay(nullptr); }

XServer::~XServer() {
  if (connection_->display != nullptr) XCloseDisplay(connection_->display);
}

bool XServer::Connected() const { return connection_->display != nullptr; }

XWindowId XServer::FindWindow(const std::string& title) const {
  ::Display* display = connection_->display;
  return Search(display, DefaultRootWindow(display), title);
}

bool XServer::Capture(XWindowId window, platform::RgbImage& image) const {
  ::Display* display = connection_->display;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
  XImage* shot = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                           static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (shot == nullptr) return false;
  image.width = attributes.width;
  image.height = attributes.height;
  // Packed RGB, three bytes per pixel, rows from top to bottom.
  image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3);
  size_t at = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const unsigned long pixel = XGetPixel(shot, x, y);
      image.pixels[at++] = Component(pixel, shot->red_mask);
      image.pixels[at++] = Component(pixel, shot->green_mask);
      image.pixels[at++] = Component(pixel, shot->blue_mask);
    }
  }
  XDestroyImage(shot);
  return true;
}

void XServer::MovePointer(XWindowId window, int x, int y) const {
  ::Display* display = connection_->display;
  // A source window of 0 makes the warp unconditional; x and y are relative to the window's
  // origin.
  XWarpPointer(display, 0, window, 0, 0, 0, 0, x, y);
  // Waits until the server has handled the request, so the test then sees its effect.
  XSync(display, False);
}

void XServer::Click(unsigned button) const {
  ::Display* display = connection_->display;
  // Press then release with no delay, wherever the pointer is.
  XTestFakeButtonEvent(display, button, True, 0);
  XTestFakeButtonEvent(display, button, False, 0);
  XSync(display, False);
}

void XServer::PressKey(unsigned long keySymbol, bool shift) const {
  ::Display* display = connection_->display;
  const KeyCode shiftKey = XKeysymToKeycode(display, XK_Shift_L);
  const KeyCode key = XKeysymToKeycode(display, keySymbol);
  if (shift) XTestFakeKeyEvent(display, shiftKey, True, 0);
  XTestFakeKeyEvent(display, key, True, 0);
  XTestFakeKeyEvent(display, key, False, 0);
  if (shift) XTestFakeKeyEvent(display, shiftKey, False, 0);
  XSync(display, False);
}

void XServer::Focus(XWindowId window) const {
  ::Display* display = connection_->display;
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
}

void XServer::FocusNothing() const {
  ::Display* display = connection_->display;
  XSetInputFocus(display, None, RevertToNone, CurrentTime);
  XSync(display, False);
}

void XServer::RequestClose(XWindowId window) const {
  ::Display* display = connection_->display;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  // A WM_PROTOCOLS message whose first word is WM_DELETE_WINDOW is what the window receives when
  // its close box is used.
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window.
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
}

}  // namespace window_test
