#pragma once
// The front-end engine: plays one `.fe` screen script. A script is a block file with one
// main block whose keys set up the view and resources and whose sub-blocks are screens of
// elements. The engine keeps one screen current, hands navigation input to its current
// element, runs the command lists that elements queue (one command at a time, on the device
// wrapper's frame clock), draws the screen every frame and hands its owner a ring of game
// messages. Several engines live at once (loading screen, in-game menu, main menu,
// disclaimer); each is constructed once and loaded and unloaded many times.
//
//   CFrontEnd fe;
//   fe.SetLanguage("english");
//   if (fe.Load("data\\frontend\\disclaimer\\disclaimer.fe", audio)) fe.GotoScreen(-1);
//   every frame: fe.Input(...); fe.Render(); while (fe.ReadGameMessage(&m)) act on m;
//   fe.Unload();
//
// Script errors go to the assertion log as "FrontEnd Script: ..." texts with the block path
// (LoadPath) and the script; loading goes on after each.
#include "Audio/AudioResourceManager.h"
#include "FrontEnd/FEFont.h"
#include "FrontEnd/FEMessages.h"
#include "FrontEnd/FrontEndElement.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAudioManager;
class CBlock;
class CModel;
class CModelAnim;
class CModelInst;
class CSceneLight;

// The seven navigation samples of a script, a screen or a button (-1 none).
struct FESampleSet {
  std::int32_t LeftSample = -1;
  std::int32_t RightSample = -1;
  std::int32_t UpSample = -1;
  std::int32_t DownSample = -1;
  std::int32_t PressSample = -1;
  std::int32_t BackSample = -1;
  std::int32_t ErrorSample = -1;
};
void clearSampleSet(FESampleSet* set);

class CFEScreen {
 public:
  CFEScreen() = default;
  ~CFEScreen();
  CFEScreen(const CFEScreen&) = delete;
  CFEScreen& operator=(const CFEScreen&) = delete;

  void Load(CBlock* block, std::int32_t pass);
  frontendelement* GetElement(std::int32_t index) const;
  std::int32_t GetNumElements() const { return Elements; }
  CFrontEnd* GetFrontEnd() const { return Engine; }
  bool FindElement(const char* name, std::int32_t* index) const;
  // FE_SELECT to the start element, which becomes current (none when there is no start element).
  void Activate();
  // FE_SELECT to the element without deselecting the current one.
  void SelectElement(std::int32_t index);
  // FE_DESELECT to the current element (when there is one), FE_SELECT to the new one.
  void MoveSelection(std::int32_t index);
  void Render();
  void ExportValues(CBlock* block);
  void ImportValues(CBlock* block);
  const char* GetID() const { return IDString.c_str(); }

  FESampleSet Samples;
  bool BackButtonSwitch = false;
  bool HasBackground = false;
  std::int32_t BackgroundR = 0, BackgroundG = 0, BackgroundB = 0;
  std::int32_t StartElement = -1;
  std::int32_t CurrentElement = -1;
  std::int32_t ErrorSample = -1;
  std::int32_t Elements = 0;
  std::vector<std::unique_ptr<frontendelement>> Element;
  CFrontEnd* Engine = nullptr;
  std::string IDString;
  std::int32_t Index = -1;
  std::int32_t BackButton = -1;

 private:
  void LoadElement(std::int32_t index, CBlock* block, std::int32_t pass);
};

// A shared animation or model of a script.
struct FEAnimEntry {
  FEAnimEntry();
  ~FEAnimEntry();
  FEAnimEntry(FEAnimEntry&&) noexcept;
  FEAnimEntry& operator=(FEAnimEntry&&) noexcept;
  std::string Name;
  std::unique_ptr<CModelAnim> Anim;
  CModelInst* Instance = nullptr;  // the model instance the animation is bound to, null for none
};
struct FERSMEntry {
  std::string Name;
  CModel* RSM = nullptr;
};
struct FEPosEntry {
  std::string Name;
  float Value[4] = {};
};
struct FETextEntry {
  std::string ID;
  std::string AsciiString;     // 8-bit files
  std::u16string WideString;   // UTF-16 files
};
// The argument record of SetupView.
struct FEViewSetup {
  std::uint32_t DisplayType = 0;
  float Aspect = 0;
  std::uint32_t X = 0, Y = 0, Width = 0, Height = 0;
  float ViewWidth = 0, ViewHeight = 0, Near = 0, Far = 0;
  bool Orthographic = false;
};

class CFrontEnd {
 public:
  CFrontEnd();
  ~CFrontEnd();
  CFrontEnd(const CFrontEnd&) = delete;
  CFrontEnd& operator=(const CFrontEnd&) = delete;

  // ---- script (FrontEndLoad.cpp) ----
  // False when the script cannot be read, has no main block or no start screen (nothing
  // stays loaded then); every other fault is reported and loading goes on.
  bool Load(const char* scriptPath, CAudioManager* audioManager);
  void Unload();
  bool IsInitialised() const { return Initialised; }

  // ---- screens and input (FrontEnd.cpp) ----
  // -1 goes to the start screen. Empties the queues and the game-message ring.
  void GotoScreen(std::int32_t screen);
  void Render();
  void Input(std::int32_t input, std::int32_t value);
  void BlockInput(double milliseconds);
  CFEScreen* GetScreen(std::int32_t index) { return &Screen[static_cast<std::size_t>(index)]; }
  std::int32_t GetNumScreens() const { return NumScreens; }
  bool FindScreen(const char* name, std::int32_t* index) const;
  CBlock* ExportSettings(CBlock* block);
  void ImportSettings(CBlock* block);
  void SetLanguage(const char* name);

  // ---- wide-screen mode and the draw callback (FrontEndView.cpp) ----
  // A change reaches every element that accepts FE_WIDESCREEN, with the flag as 0 or 1.
  void SetWideScreen(bool wide);
  using DrawCallback = void (*)(void* context, std::int32_t screen, std::int32_t element, void* value);
  void SetDrawCallback(void* context, DrawCallback function);
  // Called by elements whose Callback flag is set, while they draw; nothing when none is set.
  void CallDrawCallback(std::int32_t screen, std::int32_t element, void* value);

  // ---- view (FrontEndView.cpp) ----
  void MapPoint(float x, float y, float out[3], bool relative) const;
  float ScaleX(float x) const { return x * ScaleXFactor; }
  // Where a view point (depth, horizontal, vertical) lands on the screen, in pixels, under
  // the view SetupView sets.
  void ViewToPixel(const float view[3], float* x, float* y) const;
  float ScaleY(float y) const { return y * ScaleYFactor; }
  void SetupView();

  // ---- load path for reports ----
  void PushLoadPath(const char* name);
  void PopLoadPath();
  void ClearLoadPath() { LoadPath[0] = 0; }
  // Replaces the last part of the path.
  void ReplaceLoadPath(const char* name);
  const char* GetLoadPath() const { return LoadPath; }
  const char* GetScriptName() const { return ScriptName; }
  // "\nBlock: " path "\nFile: " script, the tail of every script report.
  std::string WhereText(bool blankAfterFile = true) const;

  // ---- commands and game messages (FECommandQueue.cpp) ----
  void QueueCommandList(FECommandList* list);
  void ProcessCommandQueue(bool ignoreWaits);
  void FlushCommandQueue();
  bool ReadGameMessage(FEGameMessage* out);
  // Writes into the ring; a full ring refuses the message with a report.
  void WriteGameMessage(const FEGameMessage& message);
  bool AnyListQueued() const;

  // ---- language texts (FELanguage.cpp) ----
  void SetLanguageFile(const char* name);
  void LoadLanguageFile();
  bool GetAsciiText(const char* id, char* buffer, std::int32_t bufferSize) const;
  bool GetWideText(const char* id, char16_t* buffer, std::int32_t bufferChars) const;
  std::int32_t GetNumTexts() const { return static_cast<std::int32_t>(TextElement.size()); }
  const FETextEntry& GetTextEntry(std::int32_t i) const { return TextElement[static_cast<std::size_t>(i)]; }
  bool IsUnicode() const { return Unicode; }

  // ---- fonts (FEFont.cpp) ----
  // Shared by glyph-file path (any case); -1 when the font cannot be had.
  std::int32_t LoadFont(const char* path, float textureSize);
  void ReleaseFont(std::int32_t handle);
  const FontInfo& GetFont(std::int32_t handle) const { return Font[handle]; }

  // ---- script resources (FEResources.cpp) ----
  void LoadPositions();
  bool FindPosition(const char* name, float out[4]) const;
  void ReadSampleSet(CBlock* block, FESampleSet* set);
  std::int32_t FindSample(const char* id) const;
  std::int32_t PlaySample(const char* id);
  // Plays sample i as a plain effect (nothing for -1 or a stream); its effect handle or -1.
  std::int32_t PlaySampleIndex(std::int32_t index);
  // Index of the entry, also after a failed load; -1 when the table is full.
  std::int32_t AddAnim(const char* fileName);
  std::int32_t AddRSM(const char* fileName);
  CModelAnim* GetAnim(std::int32_t i) const;
  CModel* GetRSM(std::int32_t i) const;

  // ---- fields ----
  FEGameMessage Ring[FE_MESSAGE_RING];
  std::int32_t NextFEWrite = 0, NextFERead = 0;
  FESampleSet SampleDefaults;
  bool German = false;
  bool Initialised = false;
  float InputSpaceX = 0, InputSpaceY = 0;
  float OutputSpaceX = 0, OutputSpaceY = 0;
  float NearPlane = 0, FarPlane = 0, ZPlane = 0;
  float ViewportX = 0, ViewportY = 0;
  float ScaleXFactor = 0, OffsetX = 0, ScaleYFactor = 0, OffsetY = 0;
  char LoadPath[FE_NAME_SIZE] = {};
  char ScriptName[FE_NAME_SIZE] = {};
  float TextureSize = 0;
  bool CheatSamples = false;
  float StreamVolume = 1.0f;
  std::int32_t NumScreens = 0;
  std::int32_t StartScreen = -1;
  std::int32_t CurrentScreen = -1;
  std::int32_t DrawnScreen = -1;  // the screen the last Render drew (-1: none since the last GotoScreen)
  std::unique_ptr<CFEScreen[]> Screen;
  char ScriptFolder[FE_NAME_SIZE] = {};
  std::int32_t QueuePosition[FE_QUEUE_SLOTS] = {};
  FontInfo Font[FE_MAX_FONTS];
  double QueueWaitUntil[FE_QUEUE_SLOTS] = {};
  // The frame time at which the slot's last Wait ran (negative: none). A Wait holds its list
  // past that frame however slow the frame was: the game messages that frame's input wrote
  // are handled after it, and a list that waits for their handler must not go on before.
  double QueueWaitFrame[FE_QUEUE_SLOTS] = {};  // set as a list is queued
  FECommandList* QueueList[FE_QUEUE_SLOTS] = {};
  bool QueueRestart = false;
  char LanguageFolder[FE_NAME_SIZE] = {};
  char LanguageName[FE_NAME_SIZE] = {};
  std::string LanguageFile;
  char PosFile[FE_NAME_SIZE] = {};
  char StartScreenName[FE_NAME_SIZE] = {};  // the script's startscreen
  std::vector<FETextEntry> TextElement;
  bool Unicode = false;
  std::vector<FEPosEntry> PosElement;
  double InputWaitUntil = 0;
  FEViewSetup ViewSetup;
  bool WideScreen = false;
  AudioFileHandle SampleHandle[FE_MAX_SAMPLES] = {};
  std::string SampleName[FE_MAX_SAMPLES];
  std::string SampleStreamName[FE_MAX_SAMPLES];
  bool SampleIsStream[FE_MAX_SAMPLES] = {};
  std::int32_t StreamHandle[FE_MAX_SAMPLES] = {};
  std::int32_t NumSamples = 0;
  CAudioManager* AudioManager = nullptr;
  std::vector<FEAnimEntry> Anim;
  std::vector<FERSMEntry> RSMList;
  bool NoSkip = false, NeverSkip = false, AllowSkip = false, BackEnable = true;
  DrawCallback DrawFunction = nullptr;
  void* DrawContext = nullptr;

 private:
  void ReadMainBlock(CBlock* main);
  void ReadSampleDeclarations(CBlock* main);
  void ComputeViewMapping();
  void FreeSamples();
  void FreeSharedModels();
  // One queued command of slot; false when it stays unexecuted (ExitFrontEnd waiting).
  bool RunCommand(std::int32_t slot, const FECommandList* list, const FECommand& command, bool* honourWaits);
  bool OtherListBlocksExit(std::int32_t slot) const;
  void DeselectCurrent();
};

// The frame clock the engine runs on (the device wrapper's, in milliseconds).
double frontEndNow();

// The light under which the front end shows its models; one for every engine.
extern CSceneLight* FrontEndLight;
void createFrontEndLight();
void destroyFrontEndLight();
