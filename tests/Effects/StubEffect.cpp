/*
 * Loads, creates and runs a scriptable effect whose calls are recorded in one global log. The
 * loader reads the definition and precaches the children it names; the constructor then creates
 * those children and makes itself their event source. That link lets the destroy callback find the
 * parent and clear the child's slot, so the parent keeps no pointer to a dead effect.
 */
#include "StubEffect.h"

#include "utility/blockFile.h"

#include <new>

int g_stubLoads = 0;
std::vector<std::string> g_stubLog;

namespace {

// A child's slot is cleared through its event source, the multi-effect that made it.
void childGone(CEffect* effect, std::uint32_t) {
  if (auto* parent = static_cast<StubEffect*>(effect->GetEventSource())) parent->ForgetChild(effect);
  LogDestroyed(effect, static_cast<StubEffect*>(effect)->tag);
}

}  // namespace

void LogDestroyed(CEffect*, std::uint32_t user) { g_stubLog.push_back("callback " + std::to_string(user)); }

bool LoadStubData(CEffectManager* manager, const CBlock* block, EffectData** data) {
  ++g_stubLoads;
  auto* stub = new StubData;
  *data = stub;
  LoadEffectData(manager, block, stub);
  block->parseInt("stub_type", &stub->type);
  std::int32_t update = 1;
  // The key is a number, so it is read into an integer first; without the key the result stays
  // true.
  if (block->parseInt("stub_update", &update)) stub->updateResult = update != 0;
  for (int i = 0;; ++i) {
    char name[64];
    // The first missing index ends the list: with child0 and child2 given, child2 is never read.
    if (!block->parseString(("child" + std::to_string(i)).c_str(), name, sizeof(name))) break;
    stub->children.push_back(name);
    manager->PrecacheEffect(name);
  }
  return true;
}

CEffect* CreateStubEffect(CEffectManager* manager, EffectData* data, void* extra, const Vector3* position,
                          const Matrix3x3* orientation) {
  return new (std::nothrow) StubEffect(manager, data, extra, position, orientation);
}

StubEffect::StubEffect(CEffectManager* manager, EffectData* data, void* extra, const Vector3* position,
                       const Matrix3x3* orientation)
    : CMultiEffectBase(manager, data, extra, position, orientation), stub(static_cast<StubData*>(data)) {
  // Without a user value the tag stays 0.
  if (extra) tag = *static_cast<std::uint32_t*>(extra);
  childCount = static_cast<std::int32_t>(stub->children.size());
  if (childCount == 0) return;
  // The parentheses zero the slots, so those not yet filled hold null while children are being
  // created.
  children = new CEffect*[childCount]();
  for (std::int32_t i = 0; i < childCount; ++i) {
    // Children are tagged with their parent's tag times ten plus their index plus one.
    std::uint32_t childTag = tag * 10 + static_cast<std::uint32_t>(i) + 1;
    children[i] = manager->CreateEffect(stub->children[i].c_str(), position, orientation, &childTag, childGone, 0);
    if (children[i]) children[i]->SetEventSource(this);
  }
}

StubEffect::~StubEffect() {
  g_stubLog.push_back("delete " + std::to_string(tag));
  // Frees only the array of pointers, not the effects they point to.
  delete[] children;
}

void StubEffect::ForgetChild(CEffect* child) {
  for (std::int32_t i = 0; i < childCount; ++i)
    if (children[i] == child) children[i] = nullptr;
}

bool StubEffect::GetBoundingSphere(Vector3* centre, float* radius) {
  *centre = position;
  *radius = stub->EffectRadius;
  return true;
}

bool StubEffect::Update() {
  ++updates;
  // Read first: the victim may be this effect.
  const bool result = stub->updateResult;
  if (victim) {
    CEffect* gone = victim;
    // Cleared before the call, because if the victim is this effect no member may be touched
    // afterwards.
    victim = nullptr;
    manager->DestroyEffect(gone);
  }
  return result;
}

void StubEffect::Render(std::int32_t pass, float t) {
  if (drawMarkers) {
    struct Vertex {
      float x, y, z;
      std::uint32_t colour;
    };
    constexpr DWORD fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
    // Pass 2 gives three triangles, or nine vertices, all at one point.
    std::vector<Vertex> vertices(3 * static_cast<std::size_t>(pass + 1), Vertex{position.x, 0, 0, 0xFFFFFFFF});
    DXInterface.ID3DDevice->SetVertexShader(fvf);
    D3DCore.NoteVertexShader(fvf);
    DXInterface.ID3DDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(pass + 1), vertices.data(),
                                            sizeof(Vertex));
  }
  passes.push_back(pass);
  lastRenderArgument = t;
  g_stubLog.push_back("render " + std::to_string(tag) + " " + std::to_string(pass));
}
