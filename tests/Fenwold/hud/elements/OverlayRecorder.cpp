// The recorded overlay calls and the described machine (see the header).
#include "OverlayRecorder.h"

#include "Fenwold/hud/HudOverlayPage.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/SceneCore.h"

#include <map>

namespace overlay_recorder {
namespace {

// Stands in for the overlay functions by adding a Call to one list for every begin, end, draw and
// matrix call. The page loads make up ids and file them by name, which is how pageOf finds them
// again. BeginOverlay sets g_open, record stamps it on the calls that follow, and EndOverlay sets
// it back to -1. All of this is static and outlives a test, so reset has to run between tests that
// must not see each other's calls.
std::int32_t g_open = -1;
std::map<std::string, std::int32_t>& pages() {
  static std::map<std::string, std::int32_t> s;
  return s;
}
// One static table serves all the made-up pages, so the pointer stored in a page stays valid.
// Sprite 7, for example, measures 10 x 7.
SpriteRect* rects() {
  static SpriteRect r[64];
  for (std::int32_t i = 0; i < 64; ++i) {
    r[i].Width = static_cast<std::int32_t>(spriteWidth(i));
    r[i].Height = static_cast<std::int32_t>(spriteHeight(i));
  }
  return r;
}

std::int32_t makePage(const char* name) {
  // Ids from 100 up, out of the way of the pages a device would make.
  const std::int32_t id = 100 + static_cast<std::int32_t>(pages().size());
  // A null name is filed under the empty string, since a std::string can't be made from a null
  // pointer.
  pages()[name ? name : ""] = id;
  OverlayPageInfo& info = MatCore.OverlayPage[id];
  info.Used = 1;
  info.Font = 0;
  info.Sprites = 64;
  info.SpriteRects = rects();
  return id;
}

// A draw made outside a begin and end pair gets page -1, so it shows up as belonging to no page.
void record(Call c) {
  c.page = c.kind == Call::BEGIN ? c.page : g_open;
  calls().push_back(c);
}

}  // namespace

std::vector<Call>& calls() {
  static std::vector<Call> s;
  return s;
}

std::vector<Call> spritesOn(std::int32_t page) {
  std::vector<Call> out;
  for (const Call& c : calls())
    if ((c.kind == Call::SPRITE || c.kind == Call::ROTATED) && c.page == page) out.push_back(c);
  return out;
}

std::int32_t pageOf(const std::string& material) {
  // Uses find because operator[] would add the missing name, and the size of the map decides the
  // next id.
  auto it = pages().find(material);
  return it == pages().end() ? -1 : it->second;
}

float spriteWidth(std::int32_t sprite) { return static_cast<float>(8 + sprite % 5); }
float spriteHeight(std::int32_t sprite) { return static_cast<float>(6 + sprite % 3); }

Machine& machine() {
  static Machine m;
  return m;
}

void reset() {
  calls().clear();
  // Has to come before the map is cleared, as the map holds the ids of the pages to wipe.
  for (auto& [name, id] : pages()) MatCore.OverlayPage[id] = OverlayPageInfo{};
  pages().clear();
  g_open = -1;
  machine() = Machine{};
}

}  // namespace overlay_recorder

using overlay_recorder::Call;

namespace {
Call call(Call::Kind kind) {
  Call c;
  c.kind = kind;
  return c;
}
}  // namespace

// --- the HUD's page loads: made-up pages named by their material ---
std::int32_t loadHudOverlayPage(const char*, const char*, const char* material, const char*, const char*) {
  return overlay_recorder::makePage(material);
}
std::int32_t loadHudPage(const char* texture, const char* material, const char*, bool font) {
  // Font pages share a material: they are known by their texture.
  return overlay_recorder::makePage(font ? texture : material);
}

// --- the overlay calls ---
void MatCore::FreeOverlayPage(std::int32_t) {}
void MatCore::BeginOverlay(std::int32_t page) {
  overlay_recorder::g_open = page;
  Call c = call(Call::BEGIN);
  c.page = page;
  overlay_recorder::record(c);
}
void MatCore::EndOverlay() {
  // Recorded before g_open is reset, so that the END call still carries the page it closes.
  overlay_recorder::record(call(Call::END));
  overlay_recorder::g_open = -1;
}
void MatCore::DrawSprite(std::int32_t sprite, float x, float y, float sx, float sy, std::uint32_t colour) {
  Call c = call(Call::SPRITE);
  c.sprite = sprite, c.x = x, c.y = y, c.sx = sx, c.sy = sy, c.colour = colour;
  overlay_recorder::record(c);
}
void MatCore::DrawSpriteRotated(std::int32_t sprite, float angle, float x, float y, float sx, float sy,
                                std::uint32_t colour) {
  Call c = call(Call::ROTATED);
  c.sprite = sprite, c.angle = angle, c.x = x, c.y = y, c.sx = sx, c.sy = sy, c.colour = colour;
  overlay_recorder::record(c);
}
void MatCore::DrawOverlayText(char* text, float x, float y, float sx, float sy, std::uint32_t colour) {
  Call c = call(Call::TEXT);
  // The text is copied, so the caller may reuse its buffer afterwards; null is recorded as an
  // empty text.
  c.text = text ? text : "", c.x = x, c.y = y, c.sx = sx, c.sy = sy, c.colour = colour;
  overlay_recorder::record(c);
}
void MatCore::SetOverlayTextureMatrix(std::int32_t, const Matrix3x3& m) {
  Call c = call(Call::TEXMATRIX);
  c.matrix21 = m(2, 1);
  overlay_recorder::record(c);
}
void MatCore::ClearOverlayTextureMatrix(std::int32_t) { overlay_recorder::record(call(Call::CLEAR_TEXMATRIX)); }

// --- the screen ---
std::uint32_t GetScreenWidth() { return 640; }
std::uint32_t GetScreenHeight() { return 480; }
bool WorldToScreen(const Vector3& p, Vector3* out) {
  *out = Vector3(320.0f + p.x, 240.0f - p.y, p.z);
  // The position is written even when the result is false, which happens from depth 1 up.
  return out->z < 1.0f;
}
bool WorldToViewport(const Vector3& p, Vector3* out) {
  *out = Vector3(100.0f + p.x, 100.0f - p.y, 0.5f - p.z / 1000.0f);
  // Fails for z of -500 and below: there the depth is 0.5 + 0.5 = 1.
  return out->z < 1.0f;
}
