// The per-frame calls, forwarded to the material system, and the render target's size.
#include "MatCore8/MatCore.h"
#include "R3Adudez/SceneCore.h"

void L3BeginScene(bool flag) { MatCore::BeginScene(flag); }
void L3EndScene() { MatCore::EndScene(); }
void L3Present(bool flag) { MatCore::Present(flag); }
void R3AdudezOverlays() { MatCore::RenderOverlays(); }
std::uint32_t GetScreenWidth() { return D3DCore.GetScreenWidth(); }
std::uint32_t GetScreenHeight() { return D3DCore.GetScreenHeight(); }
