// The video half of the options screens: the graphics class of the device and its first-
// run defaults, the display texts, and the resolution and multisample steps that change
// the display mode.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/EnumLookup.h"
#include "FEGameLink/FEGameLink.h"
#include "FEGameLink/WindowFit.h"
#include "FEGameLink/VideoModes.h"
#include "FrontEnd/FEMultiText.h"
#include "FrontEnd/FEText.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"

#include <cstdio>

namespace {

// The lambdas capture nothing, so each converts to the plain function pointer its field holds.
// Adapter 0 and device 0 are fixed here, which is why no caller passes them.
VideoModeAccess deviceModes() {
  return VideoModeAccess{
      [](bool limit) { return D3DCore.GetModeCount(0, 0, limit); },
      [](std::int32_t mode, std::uint32_t* w, std::uint32_t* h) { D3DCore.GetModeSize(0, 0, mode, w, h); },
      [](std::uint32_t w, std::uint32_t h) { return D3DCore.FindMode(0, 0, w, h); },
      [](std::int32_t mode, std::uint32_t depth) { return D3DCore.FindModeDepth(0, 0, mode, depth); },
      [](std::int32_t mode, std::int32_t format) { return D3DCore.FindRefreshRate(0, 0, mode, format, 0); },
      [](std::int32_t mode, std::int32_t format, std::int32_t step) {
        return static_cast<std::int32_t>(D3DCore.ChangeDisplayMode(0, 0, mode, format, step));
      },
      [](std::int32_t multisample) { D3DCore.ResetDeviceOptions(static_cast<D3DMULTISAMPLE_TYPE>(multisample)); },
  };
}

// The link's methods below reach the display through this table, so replacing it with
// setVideoModes redirects all their mode queries and changes at once.
VideoModeAccess g_modes = deviceModes();

// Advanced-settings states of each graphics class: terrain, distance, shadows, flare, glare.
constexpr std::int32_t CLASS_CHOICES[HARDWARE_CLASSES][5] = {
    {0, 0, 0, 1, 0}, {0, 1, 0, 1, 0}, {1, 2, 1, 1, 0}, {1, 2, 1, 1, 1}, {1, 2, 1, 1, 1}};

// Makes a class usable as a row index of the tables with HARDWARE_CLASSES rows: -1 gives row 0,
// and a class past the end gives the last row.
std::int32_t clampedClass(std::int32_t cls) {
  return cls < 0 ? 0 : cls >= static_cast<std::int32_t>(HARDWARE_CLASSES) ? HARDWARE_CLASSES - 1 : cls;
}

// Null stands for a missing engine, a screen number out of range or a negative element number, so
// callers test the result before using it.
frontendelement* videoElement(CFrontEnd* engine, std::int32_t screen, std::int32_t element) {
  if (!engine || screen < 0 || screen >= engine->GetNumScreens() || element < 0) return nullptr;
  return engine->GetScreen(screen)->GetElement(element);
}

void setElementText(CFrontEnd* engine, frontendelement* e, const char* text) {
  if (!e || e->GetType() != ET_TEXT) return;
  FETextAtom& atom = e->AsText()->Atom;
  if (atom.Unicode) {
    std::u16string wide;
    // Each byte becomes one 16-bit unit. The step through unsigned char stops bytes above 0x7F
    // from being sign-extended: 0xE9 becomes 0x00E9, not 0xFFE9.
    for (const char* c = text; *c; ++c) wide += static_cast<char16_t>(static_cast<unsigned char>(*c));
    atom.SetWideText(wide.c_str());
  } else {
    atom.SetText(text);
  }
  // The layout depends on the text, so it is computed again after either kind of text has been
  // set.
  atom.ComputeLayout(engine);
}

}  // namespace

const VideoModeAccess& videoModes() { return g_modes; }
void setVideoModes(const VideoModeAccess& access) { g_modes = access; }
void resetVideoModes() { g_modes = deviceModes(); }

// The tests run from the least capable device upwards, so the version counts only when both flags
// are set: 0x101 gives 2, 0x102 and 0x103 give 3, 0x104 gives 4.
std::int32_t graphicsClassOf(bool hardwareTnL, bool pixelShaders, std::uint32_t pixelShaderVersion) {
  if (!hardwareTnL) return 0;
  if (!pixelShaders) return 1;
  if (pixelShaderVersion <= 0x101) return 2;
  if (pixelShaderVersion <= 0x103) return 3;
  return 4;
}

// Walks down from the type to the nearest supported one. With 0, 2 and 4 supported, 3 gives 2 and
// 1 gives 0. A type past the table starts at its last entry, and a negative one gives 0.
std::int32_t CFEGameLink::SupportedMultisampleAtOrBelow(std::int32_t type) const {
  if (type >= static_cast<std::int32_t>(MULTISAMPLE_TYPES)) type = MULTISAMPLE_TYPES - 1;
  while (type > 0 && !MultisampleSupported[type]) --type;
  return type < 0 ? 0 : type;
}

void CFEGameLink::DetectGraphicsClass() {
  // The plain answer is set up first, so that without an enumerated device the class is 0 and only
  // type 0 counts as supported.
  GraphicsClass = 0;
  for (bool& supported : MultisampleSupported) supported = false;
  MultisampleSupported[0] = true;
  const Device* device = enumeratedDevice(0, 0);
  if (!device) return;
  // The first format of the device's first mode speaks for all modes: its multisample flags are
  // the ones the options screen steps through.
  const Mode* mode = device->Modes.Head;
  const ModeType* format = mode ? mode->ModeTypes.Head : nullptr;
  if (format) {
    for (std::uint32_t t = 0; t < MULTISAMPLE_TYPES; ++t) MultisampleSupported[t] = format->MultiSampleOK[t] != 0;
  }
  // No multisampling is always possible, so every lowering and stepping loop finds a type.
  MultisampleSupported[0] = true;
  GraphicsClass = graphicsClassOf(device->HWTnL != 0, device->PixelShaders != 0, device->PixelShaderVersion);
}

// Classes 0 and 1 get the list limited to 1600 x 1200. An index beyond the limited list therefore
// counts as unlisted for them, even if the device has that mode.
std::int32_t CFEGameLink::ModeCount() const { return g_modes.modeCount(GraphicsClass <= 1); }

// Reads GraphicsClass and MultisampleSupported, so DetectGraphicsClass has to run before it, and
// the stored settings have to be read by then too, because a ResolutionIdx of -1 is taken as a
// first run.
void CFEGameLink::InitVideoOptions(CFrontEnd* engine) {
  CGlobal* global = getProjData();
  frontendelement* resolution = videoElement(engine, Options.video, Options.resolutionChoice);
  if (resolution && resolution->GetType() == ET_TEXT) resolution->AsText()->AllocText(32);
  if (ResolutionIdx == -1) {
    // The class's size, stepped down as the first run's window was when it would not fit.
    TVideoDefaults defaults = videoDefaults[clampedClass(GraphicsClass)];
    // defaults is a copy, so stepping the size down leaves the shared videoDefaults table as it
    // was.
    if (global->FullScreen == 0) stepWindowDownToFit(&defaults.width, &defaults.height);
    std::int32_t mode = g_modes.findMode(defaults.width, defaults.height);
    const std::int32_t format = mode >= 0 ? g_modes.findModeDepth(mode, 32) : -1;
    if (format >= 0) g_modes.findRefreshRate(mode, format);
    global->ScreenX = static_cast<std::int32_t>(defaults.width);
    global->ScreenY = static_cast<std::int32_t>(defaults.height);
    // A failed lookup must not be written as -1, since that value would make the next start count
    // as a first run again.
    if (mode < 0) mode = 0;
    WriteResolutionIdx(mode);
    WriteVideoQuality(VideoQuality);
    BitDepthIdx = format < 0 ? 0 : format;
    ShowBitDepth(engine);
    // The class's preferred type is lowered to one the device supports: a preference of 4 on a
    // device with only 0 and 2 is written as 2.
    WriteAntialiasingIdx(SupportedMultisampleAtOrBelow(defaults.antialiasing));
    WriteBitDepthIdx(BitDepthIdx);
    SaveSettings();
    // Lets ApplyGraphicsClassDefaults set the advanced settings later in this run; on other starts
    // it returns at once.
    FirstRunVideoDefaults = true;
  } else {
    FirstRunVideoDefaults = false;
    // A size this screen does not list (chosen on a larger one) stays the player's: shown as
    // it is and kept in the settings. Only an index with no size beside it falls back.
    const bool sized = ResolutionWidth != 0 && ResolutionHeight != 0;
    if ((ResolutionIdx >= ModeCount() || ResolutionIdx < 0) && !sized) WriteResolutionIdx(0);
    WriteAntialiasingIdx(SupportedMultisampleAtOrBelow(AntialiasingIdx));
  }
  ShowResolution(engine);
  ShowAntialiasing(engine);
  ShowVideoQuality(engine);
}

// A stored size wins over the index, so a size missing from this device's list is still reported.
// When it returns false, width and height are left untouched.
bool CFEGameLink::ChosenResolution(std::uint32_t* width, std::uint32_t* height) const {
  if (ResolutionWidth != 0 && ResolutionHeight != 0) {
    *width = ResolutionWidth;
    *height = ResolutionHeight;
    return true;
  }
  if (ResolutionIdx < 0 || ResolutionIdx >= ModeCount()) return false;
  g_modes.modeSize(ResolutionIdx, width, height);
  return true;
}

// The player's size, not the window's: a start on a smaller screen opens a smaller window
// for that start only.
void CFEGameLink::ShowResolution(CFrontEnd* engine) {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // With neither a size nor a usable index, the size of mode 0 is shown.
  if (!ChosenResolution(&width, &height)) g_modes.modeSize(0, &width, &height);
  char text[32];
  // Two numbers of ten digits, the three characters between them and the terminator take 24 bytes,
  // so 32 hold every pair of 32-bit sizes.
  std::snprintf(text, sizeof text, "%u X %u", width, height);
  setElementText(engine, videoElement(engine, Options.video, Options.resolutionChoice), text);
}

void CFEGameLink::ShowVideoQuality(CFrontEnd* engine) {
  if (frontendelement* e = videoElement(engine, Options.video, Options.videoQualityChoice)) e->SetState(VideoQuality);
}

void CFEGameLink::ShowAntialiasing(CFrontEnd* engine) {
  // The range check protects the lookup in MultisampleName, since the index can come from the
  // settings file.
  const std::int32_t type = AntialiasingIdx >= 0 && AntialiasingIdx < static_cast<std::int32_t>(MULTISAMPLE_TYPES)
                                ? AntialiasingIdx
                                : 1;  // "Error"
  setElementText(engine, videoElement(engine, Options.video, Options.antialiasingChoice), MultisampleName[type]);
}

void CFEGameLink::ShowBitDepth(CFrontEnd* engine) {
  if (frontendelement* e = videoElement(engine, Options.video, Options.bitDepthChoice)) e->SetState(BitDepthIdx);
}

// The device may settle on another multisample type than the one chosen. The type it returns then
// replaces AntialiasingIdx, on the screen and in the settings, so that both show what is in
// effect.
void CFEGameLink::ChangeDisplayMode(CFrontEnd* engine, std::int32_t direction) {
  const std::int32_t type = g_modes.changeDisplayMode(ResolutionIdx, BitDepthIdx, direction);
  if (type != AntialiasingIdx) {
    AntialiasingIdx = type;
    ShowAntialiasing(engine);
    WriteAntialiasingIdx(AntialiasingIdx);
  }
}

void CFEGameLink::StepResolution(CFrontEnd* engine, std::int32_t step) {
  const std::int32_t count = ModeCount();
  // With an empty list the wrap below would produce index -1.
  if (count <= 0) return;
  // Wraps at both ends: with 5 modes, 4 + 1 gives 0 and 0 - 1 gives 4. An index beyond the list,
  // such as 9 with a step of -1, lands on 0.
  std::int32_t next = ResolutionIdx + step;
  if (next < 0) next = count - 1;
  else if (next >= count) next = 0;
  WriteResolutionIdx(next);  // the index and its size, which the screen shows
  ShowResolution(engine);
  // Comes after the new index is written, because ChangeDisplayMode takes the mode from
  // ResolutionIdx.
  ChangeDisplayMode(engine, -1);
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  g_modes.modeSize(ResolutionIdx, &width, &height);
  getProjData()->ScreenX = static_cast<std::int32_t>(width);
  getProjData()->ScreenY = static_cast<std::int32_t>(height);
  SaveSettings();
}

void CFEGameLink::StepMultisample(CFrontEnd* engine, std::int32_t step) {
  constexpr auto LAST = static_cast<std::int32_t>(MULTISAMPLE_TYPES) - 1;
  // Wraps both ways: a step of 1 from LAST gives 0, and a step of -1 from 0 gives LAST. The search
  // below relies on steps of 1 or -1, which pass through every type and so reach type 0.
  auto next = [step](std::int32_t type) { return type + step < 0 ? LAST : type + step > LAST ? 0 : type + step; };
  MultisampleSupported[0] = true;  // the loop always ends at type 0 at the latest
  std::int32_t type = next(AntialiasingIdx < 0 || AntialiasingIdx > LAST ? 0 : AntialiasingIdx);
  while (!MultisampleSupported[type]) type = next(type);
  AntialiasingIdx = type;
  ShowAntialiasing(engine);
  g_modes.resetDeviceOptions(type);
  ChangeDisplayMode(engine, step);
  // Written after ChangeDisplayMode, which may have replaced AntialiasingIdx, so the settings keep
  // the type in effect and not merely the one asked for.
  WriteAntialiasingIdx(AntialiasingIdx);
  SaveSettings();
}

// Does its work only in a run where InitVideoOptions found no stored resolution, so a player's own
// advanced settings are not overwritten on later starts.
void CFEGameLink::ApplyGraphicsClassDefaults(CFrontEnd* ingameEngine) {
  if (!FirstRunVideoDefaults) return;
  std::int32_t screen = -1;
  if (!ingameEngine || !ingameEngine->FindScreen("advancedsettings", &screen)) {
    ASSERT_TEXT(false, "OK");
    return;
  }
  // The order must match the columns of CLASS_CHOICES, since the same index picks the element and
  // its state. Class 2, for example, sets TerrainChoice to 1 and DistanceChoice to 2.
  const char* names[5] = {"TerrainChoice", "DistanceChoice", "ShadowsChoice", "FlareChoice", "GlareChoice"};
  const std::int32_t* choices = CLASS_CHOICES[clampedClass(GraphicsClass)];
  for (std::int32_t i = 0; i < 5; ++i) {
    std::int32_t element = -1;
    const bool found = ingameEngine->GetScreen(screen)->FindElement(names[i], &element);
    ASSERT_TEXT(found, "OK");
    // An element the screen lacks is passed over, and the others still get their states.
    if (found) ingameEngine->GetScreen(screen)->GetElement(element)->SetState(choices[i]);
  }
  CommitSettings(ingameEngine);
}
