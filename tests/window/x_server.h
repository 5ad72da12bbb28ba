#pragma once
// What the window tests ask of the X server, through a connection of their own: finding a
// window by its title, reading its pixels back, and pointer, key and close-box input as if a
// user gave it. Xlib stays inside x_server.cpp (its names clash with the platform's).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/display.h"

namespace window_test {

using XWindowId = unsigned long;

class XServer {
 public:
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool Connected() const;
  // A mapped window whose title is `title` (0 when there is none).
  XWindowId FindWindow(const std::string& title) const;
  // The window's pixels as the server holds them (false when it cannot be read).
  bool Capture(XWindowId window, platform::RgbImage& image) const;
  // Window-relative pointer position, button clicks (1 left, 3 right), keys (X key symbols).
  void MovePointer(XWindowId window, int x, int y) const;
  void Click(unsigned button) const;
  void PressKey(unsigned long keySymbol, bool shift = false) const;
  // Gives the window the keyboard focus; takes it from every window.
  void Focus(XWindowId window) const;
  void FocusNothing() const;
  // Clicks the window's close box, as a window manager does.
  void RequestClose(XWindowId window) const;

 private:
  struct Connection;
  std::unique_ptr<Connection> connection_;
};

}  // namespace window_test
