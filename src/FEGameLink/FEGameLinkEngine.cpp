// The link's script hosting: loading a script into an engine, one frame of an engine with
// the pad reader's presses, waiting for a script's exit message, the loading doors and the
// disclaimer, and the pack-build callback that adds every language's copy of a file.
#include "FEGameLink/FEGameLink.h"

#include "D3DCore8/D3DCore.h"
#include "D3DCore8/StateBlocks.h"
#include "D3DCore8/TextureFiles.h"
#include "FEGameLink/PadReader.h"
#include "FrontEnd/FEButton.h"
#include "FrontEnd/FEMessages.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/LightManager.h"
#include "R3Adudez/SceneCore.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/Assert.h"
#include "utility/Log.h"
#include "utility/Strings.h"
#include "winfile/FileMemory.h"
#include "winfile/PackFile.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr float FE_VIEW_HEIGHT = 240.0f;
constexpr float FE_NEAR = 270.0f;
constexpr float FE_FAR = 640000.0f;

// Looks up a screen or an element of the loaded script; a missing one is reported and
// leaves the index at -1.
std::int32_t findScreen(CFrontEnd* engine, const char* name) {
  std::int32_t index = -1;
  if (!engine->FindScreen(name, &index)) {
    assertFailedMsg(concatStrings("Missing screen ", name), "0", __FILE__, __LINE__);
    return -1;
  }
  return index;
}

std::int32_t findElement(CFrontEnd* engine, std::int32_t screen, const char* name) {
  std::int32_t index = -1;
  if (screen < 0 || !engine->GetScreen(screen)->FindElement(name, &index)) {
    assertFailedMsg(concatStrings("Missing element ", name), "0", __FILE__, __LINE__);
    return -1;
  }
  return index;
}

// Loads a script with the callback that adds every language's copy while a pack is built.
bool loadWithLanguageVariants(CFEGameLink* link, CFrontEnd* engine, const char* folder, const char* path) {
  PackFile::SetAddCallback(folder, reinterpret_cast<std::uintptr_t>(link), &CFEGameLink::AddLanguageVariants);
  const bool loaded = link->LoadFrontEndScript(engine, path);
  PackFile::ClearAddCallback();
  return loaded;
}

}  // namespace

bool CFEGameLink::LoadFrontEndScript(CFrontEnd* engine, const char* path) {
  if (MenuSkip) engine->AllowSkip = true;
  engine->SetLanguage(Language);
  {
    // A screen's elements name the same fonts and pictures over and over: each is looked for
    // and read once.
    TextureChoiceMemory textureChoices;
    FileMemory files;
    engine->Load(path, AudioManager);
  }
  TViewportSetup view{};
  view.displayType = 0;
  view.aspectRatio = GetAspectRatioValue(0);
  view.x = view.y = 0;
  view.width = D3DCore.GetScreenWidth();
  view.height = D3DCore.GetScreenHeight();
  view.nearPlaneHeight = FE_VIEW_HEIGHT;
  view.nearZ = FE_NEAR;
  view.farZ = FE_FAR;
  view.orthographic = false;
  view.noLetterbox = true;
  SetViewport(view);
  return true;
}

void CFEGameLink::UpdateFrontEnd(CFrontEnd* engine, bool processInput, bool showPackProgress, bool drawOverlay,
                                 bool present) {
  D3DCore.FogEnabled = 0;
  D3DCore.SetClearColour(false, 0, 0, 0);
  if (processInput) {
    // A screen opened since the last frame's presses starts with every key that is down
    // counted as held: the press that opened it (or a repeat of it) does not act on it too.
    const bool newScreen = padInputGoesToNewScreen(engine, engine->CurrentScreen);
    // A tap made since the screen opened (read late, as on a slow frame) belongs to it.
    if (engine->NoSkip && !engine->AllowSkip)
      ResetPadInput();
    else if (newScreen)
      ResetPadInput(true);
    UpdatePadData(ActiveController);
    if (SaveDialogueState == 0) {
      std::int32_t button = 0;
      while (ReadPad(&button, nullptr)) {
        const std::int32_t input = MapPadButtonToInput(button);
        if (input < 0) continue;
        if (traceEnabled()) {
          const std::int32_t screen = engine->CurrentScreen;
          trace("menu input %d on screen %d element %d%s", input, screen,
                screen >= 0 && screen < engine->GetNumScreens() ? engine->GetScreen(screen)->CurrentElement : -1,
                newScreen ? " (new screen)" : "");
        }
        engine->Input(input, 0);
        LastInputTime = timeGetTime();
      }
    } else {
      UpdateSaveDialogue(engine);
    }
  }
  L3BeginScene(false);
  engine->Render();
  if (showPackProgress) {
    D3DCore.PrintRunTime();
    if (PackProgress) {
      char line[600];
      std::snprintf(line, sizeof line, "%d:   %s%s   Pass %d", PackProgressLevel, getProjData()->currentlevelpath,
                    getProjData()->currentmissionext, PackProgressPass);
      D3DCore.PrintTextScaled(line, 100, 80, 2, false, false);
    }
  }
  if (drawOverlay) {
    engine->FlushCommandQueue();
    const std::int32_t screen = IngameActive ? IngameInsertControllerScreen : InsertControllerScreen;
    if (screen >= 0 && screen < engine->GetNumScreens()) engine->GetScreen(screen)->Render();
  }
  L3EndScene();
  if (present) L3Present(true);
}

std::int32_t CFEGameLink::UpdateUntilExitMessage(CFrontEnd* engine, bool present, bool unloadOnExit) {
  UpdateFrontEnd(engine, true, false, false, present);
  FEGameMessage message;
  while (engine->ReadGameMessage(&message)) {
    if (message.Code != FE_EXITFRONTEND) continue;
    if (unloadOnExit) engine->Unload();
    return 2;
  }
  return 1;
}

void CFEGameLink::ApplyDisplayType(CFrontEnd* engine) {
  AppliedDisplayType = DisplayType;
  engine->SetWideScreen(DisplayType != 0);
}

std::int32_t CFEGameLink::AddLanguageVariants(std::uintptr_t linkAddress, char* fileName) {
  const CFEGameLink* link = reinterpret_cast<const CFEGameLink*>(linkAddress);
  const char* at = link->Language[0] ? std::strstr(fileName, link->Language) : nullptr;
  if (!at) {
    // Without the language in the name there is nothing to swap: add nothing rather than
    // guess where the language would go.
    assertFailedMsg(concatStrings(fileName, " doesn't contain a language as part of it's name"), "0", __FILE__,
                    __LINE__);
    return 0;
  }
  char before[300];
  const std::size_t prefix = static_cast<std::size_t>(at - fileName);
  boundedCopy(before, sizeof before, fileName);
  if (prefix < sizeof before) before[prefix] = '\0';
  const char* after = at + std::strlen(link->Language);
  for (std::uint32_t i = 0; i < link->SupportedLanguages; ++i) {
    char name[600];
    std::snprintf(name, sizeof name, "%s%s%s", before, link->LanguageNames[i], after);
    PackFile::AddFile(name, 1);
  }
  return 0;
}

void CFEGameLink::InitLoadingDoors(const char* path, CFEGameLink* link, CFrontEnd* engine, bool gameDoors) {
  CLightManager::GetInstance()->EnableLighting(true);
  const char* folder = gameDoors ? "data\\frontend\\loading_frontend\\languages" : "data\\frontend\\main_frontend\\languages";
  loadWithLanguageVariants(this, engine, folder, path);
  ApplyDisplayType(engine);

  ScrollerMatHandleDoors = MatCore::FindStateBlock("MatLoadScrollerDoors");
  ASSERT_TEXT(ScrollerMatHandleDoors != NO_STATEBLOCK_HANDLE, "ScrollerMatHandleDoors != MATCORE_NOTFOUND");
  ScrollerStageHandleDoors = ScrollerMatHandleDoors != NO_STATEBLOCK_HANDLE
                                 ? MatCore::GetMaterialIDHandle(ScrollerMatHandleDoors, "StageLoadScrollerDoors")
                                 : NO_IDHANDLE;
  ASSERT_TEXT(ScrollerStageHandleDoors != NO_IDHANDLE, "ScrollerStageHandleDoors != MATCORE_NOTFOUND");

  DoorsScreen = findScreen(engine, "Doors");
  DoorsElement = findElement(engine, DoorsScreen, "Doors");
  DoorsLoadingTextElement = findElement(engine, DoorsScreen, "DoorsLoadingText");
  if (gameDoors) {
    PreStartButtonElement = findElement(engine, DoorsScreen, "PreStartButton");
    DoorsOpeningElement = findElement(engine, DoorsScreen, "DoorsOpening");
    DoorsClosingElement = findElement(engine, DoorsScreen, "DoorsClosing");
    DoorsClosedElement = findElement(engine, DoorsScreen, "DoorsClosed");
  } else {
    DoorsOpeningScreen = findScreen(engine, "DoorsOpening");
    DoorsForcedClosedElement = findElement(engine, DoorsScreen, "DoorsForcedClosed");
    PreStartButtonElement = findElement(engine, DoorsScreen, "PreStartButton");
    const std::int32_t code = link ? link->FrontEndReturnCode : FrontEndReturnCode;
    const bool gameJustEnded = code == 1 || code == 2 || code == 4 || code == 5;
    if (gameJustEnded && DoorsScreen >= 0) {
      CFEScreen* doors = engine->GetScreen(DoorsScreen);
      if (DoorsForcedClosedElement >= 0) doors->StartElement = DoorsForcedClosedElement;
      if (DoorsElement >= 0) doors->GetElement(DoorsElement)->SetState(0);
    }
  }
  engine->GotoScreen(-1);
}

void CFEGameLink::SetDoorsSequence(std::int32_t mode, CFrontEnd* engine) {
  std::int32_t target = -1;
  if (mode == 0) target = DoorsOpeningElement;
  else if (mode == 1) target = DoorsClosingElement;
  else if (mode == 2) target = DoorsClosedElement;
  else return;
  if (DoorsScreen < 0 || PreStartButtonElement < 0 || target < 0) return;
  frontendelement* element = engine->GetScreen(DoorsScreen)->GetElement(PreStartButtonElement);
  if (!element || element->GetType() != ET_BUTTON) return;
  static_cast<frontendelement_button*>(element)->SetGotoTarget(FE_SELECT, target);
}

void CFEGameLink::LoadDisclaimer() {
  loadWithLanguageVariants(this, &OwnFE, "data\\frontend\\disclaimer\\languages",
                           "data\\frontend\\disclaimer\\disclaimer.fe");
}
