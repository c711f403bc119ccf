/*
 * Hands out slots for Direct3D 8 lights, where a slot's handle is also its light index on the
 * device. A light is allocated, described with Set, switched with Enable, and switched off before
 * it is freed. Light and Active mirror what the device was told, which lets Restore send
 * everything again after DisableAll or a loss of device state.
 */
#include "MatCore8/Lights.h"

#include "D3DCore8/D3DCore.h"
#include "utility/Assert.h"

#include <cstring>

namespace {

IDirect3DDevice8* device() { return DXInterface.ID3DDevice; }

}  // namespace

Lights::Lights() { Clear(); }

// Every handle must have been freed by now.
Lights::~Lights() { ASSERT(SlotsUsed == 0); }

void Lights::Clear() {
  std::memset(Used, 0, sizeof Used);
  std::memset(Active, 0, sizeof Active);
  std::memset(Light, 0, sizeof Light);
  // The empty range is stored inverted, first above last, so the first allocation has to set both
  // ends.
  FirstUsed = MAXLIGHTS - 1;
  LastUsed = 0;
  FirstFree = 0;
  SlotsUsed = 0;
  ActiveLights = 0;
}

std::uint32_t Lights::GetMaxActiveLights() {
  const Device* d = D3DCore.CurrentDevice;
  if (d == nullptr) return 0;
  // A device without hardware lighting reports -1: software lighting has no limit.
  const auto reported = static_cast<std::uint32_t>(d->MaxActiveLights);
  // A reported -1 becomes 4294967295 in the cast and is therefore cut to MAXLIGHTS.
  return reported < MAXLIGHTS ? reported : MAXLIGHTS;
}

std::uint32_t Lights::Allocate() {
  ASSERT(SlotsUsed < MAXLIGHTS);
  ASSERT(FirstFree < MAXLIGHTS);
  if (SlotsUsed >= MAXLIGHTS || FirstFree >= MAXLIGHTS) return NO_LIGHT;
  if (SlotsUsed == 0) ASSERT(FirstFree == 0);
  ASSERT(Used[FirstFree] == false);

  const std::uint32_t Handle = FirstFree;
  ++SlotsUsed;
  if (SlotsUsed == 1) {
    FirstFree = 1;
    FirstUsed = LastUsed = 0;
  } else {
    // FirstFree stays the lowest free slot. With 0, 1 and 3 in use, handle 2 is given out and the
    // search skips 3 and stops at 4.
    ++FirstFree;
    while (FirstFree < MAXLIGHTS && Used[FirstFree]) ++FirstFree;
    if (Handle < FirstUsed) FirstUsed = Handle;
    if (Handle > LastUsed) LastUsed = Handle;
  }
  Used[Handle] = 1;
  return Handle;
}

void Lights::Free(std::uint32_t Handle) {
  ASSERT_TEXT(InUse(Handle), "Used[Handle]");
  if (!InUse(Handle)) return;
  ASSERT(!Active[Handle]);
  // Must precede clearing Used: Enable ignores unused handles, and ActiveLights would stay one too
  // high.
  if (Active[Handle]) Enable(Handle, false);
  Used[Handle] = 0;
  --SlotsUsed;
  if (SlotsUsed == 0) {
    FirstUsed = MAXLIGHTS - 1;
    LastUsed = 0;
    FirstFree = 0;
    return;
  }
  if (Handle < FirstFree) FirstFree = Handle;
  // Slots remain in use here, so the scan upward, like the one downward below, ends at a used
  // slot.
  if (Handle == FirstUsed) {
    while (FirstUsed < MAXLIGHTS && !Used[FirstUsed]) ++FirstUsed;
    ASSERT(FirstUsed < MAXLIGHTS);
  }
  if (Handle == LastUsed) {
    while (LastUsed > 0 && !Used[LastUsed]) --LastUsed;
    ASSERT(LastUsed < MAXLIGHTS);
  }
}

void Lights::Set(std::uint32_t Handle, const CLight& Desc) {
  ASSERT(Handle < MAXLIGHTS);
  if (Handle >= MAXLIGHTS) return;
  ASSERT(Used[Handle]);
  if (!Used[Handle]) return;

  D3DLIGHT8& L = Light[Handle];
  // Fields not set below go to the device as zero.
  std::memset(&L, 0, sizeof L);
  L.Type = static_cast<D3DLIGHTTYPE>(Desc.Type);
  L.Diffuse = D3DCOLORVALUE{Desc.Colour[0], Desc.Colour[1], Desc.Colour[2], 1.0f};
  // Specular is half the colour: 1.0, 0.5, 0.0 gives 0.5, 0.25, 0.0.
  L.Specular = D3DCOLORVALUE{Desc.Colour[0] * 0.5f, Desc.Colour[1] * 0.5f, Desc.Colour[2] * 0.5f, 0.0f};
  L.Ambient = D3DCOLORVALUE{Desc.AmbientColour[0], Desc.AmbientColour[1], Desc.AmbientColour[2], 1.0f};
  L.Position = D3DVECTOR{Desc.Position[0], Desc.Position[1], Desc.Position[2]};
  L.Direction = D3DVECTOR{Desc.Direction[0], Desc.Direction[1], Desc.Direction[2]};
  L.Range = Desc.Range;
  L.Falloff = Desc.Falloff;
  L.Attenuation0 = Desc.Attenuation0;
  L.Attenuation1 = Desc.Attenuation1;
  L.Attenuation2 = Desc.Attenuation2;
  L.Theta = Desc.Theta;
  L.Phi = Desc.Phi;

  // The description is already stored, so a light set without a device reaches it through Restore.
  if (device() == nullptr) return;
  const HRESULT Err = device()->SetLight(Handle, &L);
  if (Err != D3D_OK) {
    D3DCore.ReportDXError(Err);
    ASSERT(Err == D3D_OK);
  }
}

void Lights::Enable(std::uint32_t Handle, bool On) {
  ASSERT_TEXT(Handle < MAXLIGHTS, "Light < MAXLIGHTS");
  if (Handle >= MAXLIGHTS) return;
  ASSERT_TEXT(Used[Handle], "Used[Light]");
  ASSERT_TEXT((Active[Handle] != 0) != On, "Active[Light] != Enable");
  // A repeated request must stop here, or ActiveLights would count the same light twice.
  if (!Used[Handle] || (Active[Handle] != 0) == On) return;

  if (On) {
    // Past the device's limit the light stays off and uncounted, so the count keeps
    // matching what the device really has switched on.
    const bool room = ActiveLights < GetMaxActiveLights();
    ASSERT_TEXT(room, "ActiveLights < D3DCore.CurrentDevice->MaxActiveLights");
    if (!room) return;
  } else {
    ASSERT(ActiveLights != 0);
  }
  if (device()) {
    const HRESULT Err = device()->LightEnable(Handle, On ? TRUE : FALSE);
    ASSERT(Err == D3D_OK);
  }
  Active[Handle] = On ? 1 : 0;
  if (On)
    ++ActiveLights;
  else if (ActiveLights != 0)
    --ActiveLights;
}

bool Lights::IsEnabled(std::uint32_t Handle) const {
  ASSERT(Handle < MAXLIGHTS);
  if (Handle >= MAXLIGHTS) return false;
  ASSERT(Used[Handle]);
  return Active[Handle] != 0;
}

// Switches lights off on the device only. Active and ActiveLights stay as they are, so Restore
// knows which to switch on again.
void Lights::DisableAll() {
  if (device() == nullptr) return;
  for (std::uint32_t i = 0; i < MAXLIGHTS; ++i)
    if (Used[i] && Active[i]) {
      const HRESULT Err = device()->LightEnable(i, FALSE);
      ASSERT(Err == D3D_OK);
    }
}

void Lights::Restore() {
  if (device() == nullptr) return;
  for (std::uint32_t i = 0; i < MAXLIGHTS; ++i) {
    if (!Used[i]) continue;
    // The description goes first, because Direct3D gives a light enabled without one default
    // properties.
    HRESULT Err = device()->SetLight(i, &Light[i]);
    if (Err != D3D_OK) {
      D3DCore.ReportDXError(Err);
      ASSERT(Err == D3D_OK);
    }
    if (Active[i]) {
      Err = device()->LightEnable(i, TRUE);
      ASSERT(Err == D3D_OK);
    }
  }
}
