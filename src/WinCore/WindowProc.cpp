/*
 * Turns the window's messages into flags, key queues and callbacks on the global WinCore object.
 * Activation and size messages set their flags before the callbacks run, so a callback reads the
 * new state. A close request is carried out only when allowClose is set, and is noted either way.
 * Cases that break go on to DefWindowProcA; cases that return suppress its default handling.
 */
#include "WinCore/WinCore.h"

namespace {

bool isExtendedKey(BYTE key) {
  return key == VK_RETURN || key == VK_ESCAPE || (key >= VK_LEFT && key <= VK_DOWN) || (key >= VK_F1 && key <= VK_F8);
}

// The lost-device picture: black, with a white cross corner to corner.
void paintLostDevice(HWND window, HDC dc) {
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SelectObject(dc, GetStockObject(WHITE_PEN));
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, client.right, client.bottom);
  MoveToEx(dc, client.right - 1, 0, nullptr);
  // LineTo leaves out its end point, so aiming at x = -1 lets the line reach the pixel column at x
  // = 0.
  LineTo(dc, -1, client.bottom);
}

}  // namespace

LRESULT CALLBACK WinCore::windowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // WinCore names both a class and a global object: the class keyword picks the type, the leading
  // :: the object.
  class WinCore& core = ::WinCore;
  switch (message) {
    case WM_ACTIVATEAPP:
      if (wParam != 0) {
        core.active = true;
        core.minimised = false;
        core.raiseCallbacks(WINCORE_ACTIVATE);
      } else {
        core.active = false;
        core.raiseCallbacks(WINCORE_DEACTIVATE);
      }
      return 0;

    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED || wParam == SIZE_MAXHIDE)
        core.minimised = true;
      else if (wParam == SIZE_RESTORED || wParam == SIZE_MAXSHOW)
        core.minimised = false;
      core.raiseCallbacks(WINCORE_WINDOWCHANGED);
      break;

    case WM_MOVE:
      core.raiseCallbacks(WINCORE_WINDOWCHANGED);
      break;

    case WM_SHOWWINDOW:
      if (lParam == SW_OTHERZOOM) core.minimised = true;
      break;

    case WM_CLOSE:
      if (core.allowClose) {
        if (core.shutDownBegins) core.shutDownBegins(core.endAskedBy ? core.endAskedBy : "the window's close");
        // DestroyWindow sends WM_DESTROY before it returns, so that case runs before the handle is
        // cleared.
        DestroyWindow(hWnd);
        core.MainWindowHandle = nullptr;
      }
      // Set even when closing is refused; returning 0 keeps DefWindowProcA from destroying the
      // window.
      core.closeRequested = true;
      return 0;

    case WM_DESTROY:
      if (core.allowClose) PostQuitMessage(0);
      return 0;

    case WM_ERASEBKGND:
      if (core.deviceLost) {
        paintLostDevice(hWnd, reinterpret_cast<HDC>(wParam));
        return 1;
      }
      if (core.backgroundDefault) break;
      return 1;

    case WM_SETCURSOR:
      if (core.active && !core.cursorVisible && !core.deviceLost) {
        SetCursor(nullptr);
        return 0;
      }
      break;

    case WM_KEYDOWN:
      // A key held down repeats its message with the previous-state bit set: only the press counts.
      if (wParam == VK_ESCAPE && (lParam & (1 << 30)) == 0) core.escapePressed = true;
      if (isExtendedKey(LOBYTE(wParam))) {
        // The zero holds this key's place among the typed characters, while its code goes to the
        // extended stack.
        if (core.pWinKeyStack) core.pWinKeyStack->push(0);
        if (core.typedInOrder.size() < WinCore::TYPED_KEPT) core.typedInOrder.push_back('\0');
        if (core.pWinExtendedKeyStack) core.pWinExtendedKeyStack->push(LOBYTE(wParam));
      }
      break;

    case WM_CHAR:
      if (core.pWinKeyStack) core.pWinKeyStack->push(LOBYTE(wParam));
      core.charCounts[wParam & 0xFF] += 1;
      if (core.typedInOrder.size() < WinCore::TYPED_KEPT) core.typedInOrder.push_back(static_cast<char>(wParam & 0xFF));
      break;

    case WM_SYSKEYDOWN:
      // Alt+F4 and the menu key get no system handling; the game flow watches Alt+F4 itself.
      if (wParam == VK_RETURN && core.altEnterCallback) core.altEnterCallback();
      if (wParam == VK_F4 && (lParam & (1 << 29)) != 0) core.altF4Pressed = true;
      return 0;

    case WM_SYSCOMMAND:
      // The system uses the low four bits of wParam itself, so they are masked off before
      // comparing.
      if ((wParam & 0xFFF0) == SC_SCREENSAVE || (wParam & 0xFFF0) == SC_MONITORPOWER) return 0;
      break;

    default:
      break;
  }
  return DefWindowProcA(hWnd, message, wParam, lParam);
}
