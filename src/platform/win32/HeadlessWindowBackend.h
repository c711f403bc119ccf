#pragma once
// A back end without a display: windows exist only in memory, nothing ever arrives from
// outside, and every drawing call is recorded so that tests can read what was drawn.
#include "platform/win32/WindowBackend.h"

#include <mutex>
#include <vector>

namespace platform {

struct DrawOp {
  enum Kind { FILL, LINE };
  Kind kind;
  HWND window;
  RECT rect;   // FILL
  POINT from;  // LINE
  POINT to;    // LINE, end point not drawn
  COLORREF colour;
};

class HeadlessWindowBackend : public WindowBackend {
 public:
  void windowCreated(HWND window, const char* title, const RECT& frame) override;
  void windowDestroyed(HWND window) override;
  void windowShown(HWND window, bool visible) override;
  void windowPlaced(HWND window, const RECT& frame) override;
  RECT frameInsets(DWORD style, bool hasMenu) const override;
  void cursorChanged(bool visible) override;
  void fillRect(HWND window, const RECT& rect, COLORREF colour) override;
  void drawLine(HWND window, POINT from, POINT to, COLORREF colour) override;
  void pollEvents() override {}

  // What was drawn on a window since the last clearDrawing, oldest first.
  std::vector<DrawOp> drawing(HWND window) const;
  void clearDrawing();
  bool cursorVisible() const;

 private:
  mutable std::mutex lock_;
  std::vector<DrawOp> ops_;
  bool cursorVisible_ = true;
};

// The headless back end that windowBackend() uses by default.
HeadlessWindowBackend& headlessWindowBackend();

}  // namespace platform
