// GDI drawing on a window's device context, stock objects, cursors and icons. What is
// drawn goes to the window back end.
#include "platform/win32/Win32User.h"

#include "platform/win32/Win32UserState.h"
#include "platform/win32/WindowBackend.h"

using namespace platform::user;

namespace {

// Turns GDI calls on a window's device context into calls on the window back end. GetDC hands out
// the address of the context that the window holds; SelectObject and MoveToEx change its brush,
// pen and position, and LineTo reads the pen and position back. Stock objects are entries of one
// static table, and a handle is recognised by comparing addresses, without dereferencing it.
// Context state is touched under the state lock, which the drawing calls release before they call
// the back end.
struct StockObject {
  enum Kind { BRUSH, PEN, NONE_BRUSH, NONE_PEN } kind;
  COLORREF colour;
};

// Indexed by the stock-object number (WHITE_BRUSH 0 .. NULL_PEN 8).
StockObject g_stock[] = {
    {StockObject::BRUSH, RGB(255, 255, 255)}, {StockObject::BRUSH, RGB(192, 192, 192)},
    {StockObject::BRUSH, RGB(128, 128, 128)}, {StockObject::BRUSH, RGB(64, 64, 64)},
    {StockObject::BRUSH, RGB(0, 0, 0)},       {StockObject::NONE_BRUSH, 0},
    {StockObject::PEN, RGB(255, 255, 255)},   {StockObject::PEN, RGB(0, 0, 0)},
    {StockObject::NONE_PEN, 0},
};
constexpr int STOCK_COUNT = sizeof g_stock / sizeof g_stock[0];

// A handle from outside the table, null included, gives null, so callers can refuse it without
// reading through it.
const StockObject* stockObject(HGDIOBJ object) {
  for (const StockObject& s : g_stock)
    if (reinterpret_cast<HGDIOBJ>(const_cast<StockObject*>(&s)) == object) return &s;
  return nullptr;
}

bool isBrush(const StockObject* s) { return s->kind == StockObject::BRUSH || s->kind == StockObject::NONE_BRUSH; }

// Lock held: the context behind a handle that GetDC gave out, null when its window is gone.
DeviceContext* contextOf(HDC dc) {
  if (!dc) return nullptr;
  for (auto& [value, window] : state().windows)
    if (reinterpret_cast<HDC>(window->dc.get()) == dc) return window->dc.get();
  return nullptr;
}

// Cursors and icons are built in: there are no resource files to load them from.
struct Picture {
  int id;
};
Picture g_arrowCursor{32512};
Picture g_applicationIcon{32512};
HCURSOR g_currentCursor = reinterpret_cast<HCURSOR>(&g_arrowCursor);

}  // namespace

HDC GetDC(HWND handle) {
  std::lock_guard<std::mutex> guard(state().lock);
  Window* window = findWindow(handle);
  return window ? reinterpret_cast<HDC>(window->dc.get()) : nullptr;
}

int ReleaseDC(HWND, HDC dc) { return dc ? 1 : 0; }

HGDIOBJ GetStockObject(int object) {
  if (object < 0 || object >= STOCK_COUNT) return nullptr;
  return reinterpret_cast<HGDIOBJ>(&g_stock[object]);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  const StockObject* s = stockObject(object);
  std::lock_guard<std::mutex> guard(state().lock);
  DeviceContext* context = contextOf(dc);
  if (!context || !s) return nullptr;
  // The kind of object picks the slot, so selecting NULL_BRUSH replaces the brush and leaves the
  // pen alone.
  HGDIOBJ& slot = isBrush(s) ? context->brush : context->pen;
  HGDIOBJ previous = slot;
  slot = object;
  return previous;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  const StockObject* s = stockObject(brush);
  if (!rect || !s || !isBrush(s)) return 0;
  HWND window;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    DeviceContext* context = contextOf(dc);
    if (!context) return 0;
    // Copied out under the lock because the back end is called after the lock is released.
    window = context->window;
  }
  // NULL_BRUSH passes the checks above, paints nothing and still counts as success.
  if (s->kind == StockObject::BRUSH) platform::windowBackend().fillRect(window, *rect, s->colour);
  return 1;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  std::lock_guard<std::mutex> guard(state().lock);
  DeviceContext* context = contextOf(dc);
  if (!context) return FALSE;
  if (previous) *previous = context->position;
  context->position = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  HWND window;
  POINT from;
  const StockObject* pen;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    DeviceContext* context = contextOf(dc);
    if (!context) return FALSE;
    window = context->window;
    from = context->position;
    pen = stockObject(context->pen);
    // The position moves even when the pen draws nothing. After MoveToEx to (0,0), LineTo (10,0)
    // and LineTo (10,5) give the lines (0,0)-(10,0) and (10,0)-(10,5).
    context->position = POINT{x, y};
  }
  if (pen && pen->kind == StockObject::PEN) platform::windowBackend().drawLine(window, from, POINT{x, y}, pen->colour);
  return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = g_currentCursor;
  g_currentCursor = cursor;
  // The back end hears of real changes alone, and learns just whether there is a cursor.
  if (previous != cursor) platform::windowBackend().cursorChanged(cursor != nullptr);
  return previous;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR) { return reinterpret_cast<HCURSOR>(&g_arrowCursor); }

HICON LoadIconA(HINSTANCE, LPCSTR) { return reinterpret_cast<HICON>(&g_applicationIcon); }
