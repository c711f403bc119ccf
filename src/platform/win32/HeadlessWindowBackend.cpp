/*
 * Stands in for a window system without showing anything: fills and lines go into one list tagged
 * by window, and the cursor's visibility is remembered. One mutex guards both. The functions at
 * the end select the back end in use, with a shared headless one as the default.
 */
#include "platform/win32/HeadlessWindowBackend.h"

#include <algorithm>

namespace platform {

void HeadlessWindowBackend::windowCreated(HWND, const char*, const RECT&) {}

void HeadlessWindowBackend::windowDestroyed(HWND window) {
  std::lock_guard<std::mutex> guard(lock_);
  // Dropping the window's entries keeps a later window with the same handle value from inheriting
  // them.
  std::erase_if(ops_, [window](const DrawOp& op) { return op.window == window; });
}

void HeadlessWindowBackend::windowShown(HWND, bool) {}
void HeadlessWindowBackend::windowPlaced(HWND, const RECT&) {}

RECT HeadlessWindowBackend::frameInsets(DWORD style, bool hasMenu) const {
  // Classic desktop metrics: a 4-pixel sizing frame, a 1-pixel border, a 3-pixel dialog
  // frame, a 19-pixel caption and a 19-pixel menu bar.
  LONG edge = 0;
  if (style & WS_THICKFRAME)
    edge = 4;
  else if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME))
    edge = 3;
  else if (style & WS_BORDER)
    edge = 1;
  LONG top = edge;
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so the whole mask is compared; either bit
  // alone means no caption. A sizing frame with caption and menu gets a top of 4 + 19 + 19 = 42
  // and 4 on the other sides.
  if ((style & WS_CAPTION) == WS_CAPTION) top += 19;
  if (hasMenu) top += 19;
  return RECT{edge, top, edge, edge};
}

void HeadlessWindowBackend::cursorChanged(bool visible) {
  std::lock_guard<std::mutex> guard(lock_);
  cursorVisible_ = visible;
}

void HeadlessWindowBackend::fillRect(HWND window, const RECT& rect, COLORREF colour) {
  std::lock_guard<std::mutex> guard(lock_);
  ops_.push_back(DrawOp{DrawOp::FILL, window, rect, {}, {}, colour});
}

void HeadlessWindowBackend::drawLine(HWND window, POINT from, POINT to, COLORREF colour) {
  std::lock_guard<std::mutex> guard(lock_);
  ops_.push_back(DrawOp{DrawOp::LINE, window, {}, from, to, colour});
}

// Returns a copy in drawing order, so the caller can read it without the lock.
std::vector<DrawOp> HeadlessWindowBackend::drawing(HWND window) const {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<DrawOp> result;
  for (const DrawOp& op : ops_)
    if (op.window == window) result.push_back(op);
  return result;
}

void HeadlessWindowBackend::clearDrawing() {
  std::lock_guard<std::mutex> guard(lock_);
  ops_.clear();
}

bool HeadlessWindowBackend::cursorVisible() const {
  std::lock_guard<std::mutex> guard(lock_);
  return cursorVisible_;
}

HeadlessWindowBackend& headlessWindowBackend() {
  static HeadlessWindowBackend backend;
  return backend;
}

namespace {
WindowBackend* g_backend = nullptr;
}

WindowBackend& windowBackend() { return g_backend ? *g_backend : headlessWindowBackend(); }

// Only the pointer is kept, so the back end must outlive its use here; null brings the headless
// one back.
void setWindowBackend(WindowBackend* backend) { g_backend = backend; }

}  // namespace platform
