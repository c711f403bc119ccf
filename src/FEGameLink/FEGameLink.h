#pragma once
// CFEGameLink: the one object through which the game and its scripted menus share state.
// Start-up creates it (before the audio manager and the display device exist), stores it
// as the project data's FELink, clears its run record and binds its ini settings; shut-down
// deletes it. It holds the user settings mirrored from the settings block (FELinkBlock,
// kept in data\persist2.txt), the key tables, the pack modes and open flags, the languages,
// the front end's audio, its own engine for the disclaimer, and the state that later front-
// end screens fill in. Game code reaches it through feLink().
//
//   link.LoadSettingsFiles(0);                       // persist2.txt, made on the first run
//   link.InitLoadingDoors(path, &link, &DoorsFE, false);
//   while (link.UpdateUntilExitMessage(&DoorsFE, true, false) == 1) ...
//   engine exports into link.FELinkBlock; link.ReadSettings(link.FELinkBlock, 0); link.SaveSettings();
#include "FEGameLink/CampaignState.h"
#include "FEGameLink/MainFrontEndIds.h"
#include "FEGameLink/SaveFailure.h"
#include "FrontEnd/FrontEnd.h"
#include "global/ProjectData.h"
#include "platform/win32/Win32Kernel.h"

#include <atomic>
#include <cstdint>
#include <string>

class CAudioManager;
class CBaseFile;
class frontendelement;
class frontendelement_button;
class frontendelement_text;
class CBlock;

constexpr std::uint32_t MAX_LANGUAGES = 10;
constexpr std::uint32_t LANGUAGE_NAME_SIZE = 16;
constexpr std::uint32_t HARDWARE_CLASSES = 5;
constexpr std::uint32_t MULTISAMPLE_TYPES = 17;
constexpr std::uint32_t LINK_PLAYERS = 5;
constexpr std::uint32_t SAVE_CELLS = 70;
constexpr std::int32_t LAUNCH_LEVEL_START = 3;  // relaunched to load the chosen level
constexpr const char* PERSIST_FILE = "data\\persist2.txt";
constexpr const char* PERSIST_SAVE_FILE = "data\\Persist2.txt";
constexpr const char* PERSIST_BAD_FILE = "data\\persist2.bad";
constexpr const char* GAMECONFIG_FILE_NAME = "data\\gameconfig.txt";

struct TVideoDefaults {
  std::uint32_t width, height;
  std::int32_t antialiasing;
};

// A language text as the engine holds it: 8-bit or UTF-16.
struct FEText {
  std::string ascii;
  std::u16string wide;
  bool unicode = false;
  // A single blank: the name of a control that cannot be assigned.
  bool IsBlank() const { return unicode ? wide == u" " : ascii == " "; }
};
// The text of id in the engine's language file; false (text empty) when it has none.
bool fetchFEText(const CFrontEnd* engine, const char* id, FEText* out);

// Screens and elements of the options screens, found by SetupOptionsScreens (-1: missing).
constexpr std::int32_t OPTION_ROWS = 18;
struct TOptionsScreenIds {
  std::int32_t control = -1, control2 = -1, video = -1;
  // Control
  std::int32_t controlHelp = -1, controlStyleGame = -1, controlStyleChoice = -1, sensitivityValue = -1;
  std::int32_t sensitivityButton = -1, showSensitivity = -1, hideSensitivity = -1, sensitivityValue2 = -1;
  // Control2
  std::int32_t control2Help = -1, invertChoice = -1, invertImage = -1, invertText = -1, invertFlasher = -1;
  std::int32_t invertChoice2 = -1, invertLeftArrow = -1, invertRightArrow = -1, invertButton = -1;
  std::int32_t suitButton[OPTION_ROWS], jetButton[OPTION_ROWS], desc[OPTION_ROWS];
  std::int32_t suitKey[OPTION_ROWS], jetKey[OPTION_ROWS];
  std::int32_t yesButton = -1;
  // Video
  std::int32_t brightnessValue = -1, videoHelp = -1, resolutionChoice = -1, resolutionButton = -1;
  std::int32_t videoQualityChoice = -1, videoQualityButton = -1, antialiasingChoice = -1, antialiasingButton = -1;
  std::int32_t bitDepthChoice = -1, bitDepthButton = -1, aspectRatioChoice = -1;
  TOptionsScreenIds();
};

// Engines of the link: the doors' own, the main menu's (later the in-game menus'), and the
// latch of each pad axis for the key chooser.
extern CFrontEnd DoorsFE;
extern CFrontEnd IngameFE;
extern std::int32_t AxisLatch[16];

class CFEGameLink {
 public:
  static constexpr std::uint32_t MAXMISSIONSPACK = 40;

  CFEGameLink();
  ~CFEGameLink();
  CFEGameLink(const CFEGameLink&) = delete;
  CFEGameLink& operator=(const CFEGameLink&) = delete;

  // Zeroes the run record (return code, automatic-pack state, campaign position, soundtrack
  // fields, music, level extras). Start-up calls it once, right after construction.
  void ResetRunRecord();

  // ---- script hosting (FEGameLinkEngine.cpp) ----
  bool LoadFrontEndScript(CFrontEnd* engine, const char* path);
  void UpdateFrontEnd(CFrontEnd* engine, bool processInput, bool showPackProgress, bool drawOverlay, bool present);
  // 2 when a FE_EXITFRONTEND message came (later messages stay in the ring), else 1.
  std::int32_t UpdateUntilExitMessage(CFrontEnd* engine, bool present, bool unloadOnExit);
  void ApplyDisplayType(CFrontEnd* engine);
  static std::int32_t AddLanguageVariants(std::uintptr_t link, char* fileName);
  void InitLoadingDoors(const char* path, CFEGameLink* link, CFrontEnd* engine, bool gameDoors);
  void SetDoorsSequence(std::int32_t mode, CFrontEnd* engine);
  void LoadDisclaimer();

  // ---- packs, keys and material preloads (FEGameLink.cpp) ----
  void OpenInitPack();
  void CloseInitPack();
  void OpenMainFEPack();
  void CloseMainFEPack();
  void OpenComsPack();
  void CloseComsPack();
  // Reads "data\autopack.txt" once while AutoPack is on (FrontEndTables.cpp).
  void readAutoPackList();
  void clearKeyPresses();
  bool anyKeyPressed();
  void PreloadFallbackMaterials();
  void PreloadFrontEndFallbackMaterials();
  // readLanguagesTable, then the given language (lower-cased) becomes Language when listed,
  // else the first listed one.
  void ReadLanguages(const char* language);
  // The front end's own audio manager (silent when the sound device cannot be used) and the
  // game's, the music switch and the two front-end music files (FrontEndAudio.cpp).
  void createFrontEndAudio(CAudioManager* gameAudio, bool musicOn, const char* music1, const char* music2);
  void updateFrontEndAudio();

  // ---- settings files (FEGameLinkSettings.cpp) ----
  void LoadSettingsFiles(std::int32_t ignored);
  // FELinkBlock to data\Persist2.txt through a temporary file: false, with the old file
  // whole, when the write fails.
  bool SaveSettings();
  // With Reboot on, the return code rides in the settings file across the relaunch (as
  // "FrontEndReturnCode" of the settings block): SaveSettings stores a non-zero code, and
  // start-up takes it back once, right after LoadSettingsFiles, and clears it in the file.
  void TakeSavedReturnCode();
  void ReadSettings(CBlock* block, std::int32_t quiet);
  void ApplyBrightness(std::int32_t offset);
  void ApplyAudioVolumes();
  // The player's choice of mode `value` of this screen: its index and its size.
  void WriteResolutionIdx(std::int32_t value);
  void WriteVideoQuality(std::int32_t value);
  void WriteAntialiasingIdx(std::int32_t value);
  void WriteBitDepthIdx(std::int32_t value);
  void ReadLevelExtras();
  // Exports the engine's values into FELinkBlock, applies what changed and saves the file.
  void CommitSettings(CFrontEnd* engine);

  // ---- key assignments (KeyAssignmentFiles.cpp, KeyChooser.cpp) ----
  void LoadKeyAssignments();
  // KeyTable to data\KeyAssignments.txt through a temporary file: false, with the old file
  // whole, when the write fails.
  bool SaveKeyAssignments();
  void RefreshKeyTexts(CFrontEnd* engine, std::int32_t style);
  void SetKeyText(CFrontEnd* engine, std::int32_t column, std::int32_t row, const FEText& text);
  bool IsLinkedRow(std::int32_t style, std::int32_t row) const;
  void ClearDuplicates(CFrontEnd* engine, std::int32_t column, std::int32_t row, std::uint32_t code);
  std::int32_t GetPressedCode(bool keyboard, bool mouse, bool pad);
  bool AllInputsReleased();
  void ApplyControlStyle(std::int32_t style, CFrontEnd* engine);
  void SyncDescriptions(CFrontEnd* engine);
  void StartChooseKey(CFrontEnd* engine, std::int32_t column, std::int32_t row);
  void ChooseKeyUpdate(CFrontEnd* engine);
  void RestoreDefaultKeys(CFrontEnd* engine);
  void BuildBindings();

  // ---- options screens (OptionsScreens.cpp, VideoOptions.cpp) ----
  void SetupOptionsScreens(CFrontEnd* engine);
  void OnOptionsMessage(CFrontEnd* engine, const FEGameMessage& message);
  void ShowResolution(CFrontEnd* engine);
  void ShowVideoQuality(CFrontEnd* engine);
  void ShowAntialiasing(CFrontEnd* engine);
  void ShowBitDepth(CFrontEnd* engine);
  void DetectGraphicsClass();
  void ApplyGraphicsClassDefaults(CFrontEnd* ingameEngine);
  // The highest supported multisample type at or below type (0 at the lowest).
  std::int32_t SupportedMultisampleAtOrBelow(std::int32_t type) const;
  // Display modes the resolution choice runs over (up to 1600 x 1200 for classes 0 and 1).
  std::int32_t ModeCount() const;
  // The size the player chose: the stored size, else the size of ResolutionIdx on this
  // screen; false when neither is known.
  bool ChosenResolution(std::uint32_t* width, std::uint32_t* height) const;
  void InitVideoOptions(CFrontEnd* engine);
  void StepResolution(CFrontEnd* engine, std::int32_t step);
  void StepMultisample(CFrontEnd* engine, std::int32_t step);
  // The mode ResolutionIdx, BitDepthIdx; the settings follow the multisample type it gives.
  void ChangeDisplayMode(CFrontEnd* engine, std::int32_t direction);
  // The multisample names; type 0 takes the text of the element None of screen Video when
  // the engine has one.
  void SetMultisampleNames(CFrontEnd* engine);
  // The game side's answer to a new aspect ratio (the view layout); null until it is set.
  void (*aspectRatioChanged)() = nullptr;

  // ---- the main front end (MainFrontEndSetup.cpp) ----
  // Loads the main script into engine and prepares it; false (reported) when it cannot be
  // loaded. Run each time the main menu is entered.
  bool SetupMainFrontEnd(CFrontEnd* engine);
  void LookUpMainFrontEnd(CFrontEnd* engine);
  void SetSelectGameStart(CFrontEnd* engine);
  void TakeMainScriptTexts(CFrontEnd* engine);
  // The screen the menu opens at for FrontEndReturnCode, with what that way in resets.
  std::int32_t FirstMainScreen(CFrontEnd* engine);
  // A text element's first line as UTF-16; a text that starts with a blank gives "".
  std::u16string CopyElementTextWide(CFrontEnd* engine, std::int32_t screen, std::int32_t element);
  // ---- the main menu's frame (MainMenuFrame.cpp) ----
  // One pass: 0 leave (script unloaded), 1 stay, 2 start the chosen mission (main and doors
  // scripts unloaded), 8 the campaign is complete (the script stays).
  std::int32_t UpdateMainMenu(CFrontEnd* engine, bool present);
  void OnMainMenuMessage(CFrontEnd* engine, const FEGameMessage& message);
  void OnStartPress(CFrontEnd* engine, const FEGameMessage& message);
  // The title's Playable or Rolling demo: a fresh campaign, the recorded settings for a
  // rolling one, the missile allowance of the mission about to start.
  void StartDemoGame(CFrontEnd* engine, const FEGameMessage& message, bool rolling);
  // The attract: once the title has been idle for the idle hold (IdleDisabled clear, the
  // title's RollingButton not behind the quit question), RollingButton is pressed as pad 0
  // would press it, and the next UpdateMainMenu starts the rolling demo through its script.
  // True when it pressed.
  bool StartAttractWhenIdle(CFrontEnd* engine);
  bool ChooseAutoPackLevel(CFrontEnd* engine);
  // The end of a rolling demo: the player's keys of the demo's key style and the style
  // index come back and the bindings follow them. Nothing happens when no rolling demo runs.
  void EndRollingDemo();
  // The demo's raw control style (Player0ControlStyle) of keyboard and mouse: its rolling
  // demo plays with key style 0 and the default keyboard-and-mouse keys; any other with key
  // style 2 and the fourth default group.
  static constexpr std::int32_t DEMO_KEYBOARD_MOUSE_STYLE = 5;
  // The player's own keys of the key style the rolling demo plays with (SavedDemoKeyStyle, 0
  // or 2) and the style index, while the demo plays with its own.
  std::uint32_t SavedDemoKeyTable[2][18] = {};
  std::int32_t SavedDemoStyleIdx = 0;
  std::int32_t SavedDemoKeyStyle = 2;
  // Stores the weapon choices and the settings and unloads the script before a mission.
  void LeaveFrontEnd(CFrontEnd* engine);
  void StartMusicStream();
  void StopMusicStream();
  // The demo settings file of the chosen mission and demo index (DemoSettings.cpp): its
  // name (false, reported, for a game rate other than 25 or 30), written through a
  // temporary, and loaded into the armoury, MissileAllowance and DemoControlStyle.
  bool MakeDemoSettingsName(CFrontEnd* engine, char* out, std::size_t size);
  bool WriteDemoSettings(CFrontEnd* engine);
  bool LoadDemoSettings(CFrontEnd* engine);
  // Per mission, from the Save screen's lines (MissionTables.cpp): location, sub-mission,
  // mission letter (A = 1, 0 none) and the persistent-state flag level loading reads.
  void ReadMissionTables(CFrontEnd* engine);
  // text as the current line of an 8-bit multitext (a 16-bit one is reported and kept).
  void SetMultiTextFromWide(CFrontEnd* engine, std::int32_t screen, std::int32_t element, const char16_t* text);
  // SaveGameName on the help lines of the ten menu screens that show it.
  void ShowSaveNameInHelp(CFrontEnd* engine);
  // The main script's elements by name (MainScriptElements.cpp); a missing one is skipped.
  frontendelement* MainElement(CFrontEnd* engine, const char* screen, const std::string& element) const;
  frontendelement_button* MainButton(CFrontEnd* engine, const char* screen, const std::string& element) const;
  void SetMainState(CFrontEnd* engine, const char* screen, const std::string& element, std::int32_t state);
  std::int32_t MainState(CFrontEnd* engine, const char* screen, const std::string& element,
                         std::int32_t fallback = -1) const;
  void ShowMainElement(CFrontEnd* engine, const char* screen, const std::string& element, bool visible);
  void EnableMainButton(CFrontEnd* engine, const char* screen, const std::string& element, bool enabled);
  void InhibitMainEvent(CFrontEnd* engine, const char* screen, const std::string& element, std::int32_t event,
                        bool inhibit);
  // Every Goto of the button's list for event leads to target (an element of the same screen).
  void RetargetMain(CFrontEnd* engine, const char* screen, const std::string& button, std::int32_t event,
                    const std::string& target);
  // Flushes the queue and selects the element, so that its Select list runs.
  void SelectMainElement(CFrontEnd* engine, const char* screen, const std::string& element);
  // The text of a text element, or of a multitext's current line, at the text's own length.
  void SetMainText(CFrontEnd* engine, const char* screen, const std::string& element, const std::u16string& text);

  // ---- mission select and armoury (MissionSelect.cpp) ----
  static constexpr std::int32_t MAX_NEW_WEAPONS = 8;
  std::int32_t CountAvailableWeapons(std::int32_t group) const;
  // The weapons the missions completed so far have just unlocked (at most MAX_NEW_WEAPONS).
  void ListNewWeapons();
  void RefreshArmoury(CFrontEnd* engine);
  void RefreshMissionSelect(CFrontEnd* engine);
  void ShowMissionTime(CFrontEnd* engine);
  void RefreshCampaignScreens(CFrontEnd* engine);
  void EnterMainGame(CFrontEnd* engine);
  void OnMissionMessage(CFrontEnd* engine, const FEGameMessage& message);
  void PresentNextNewWeapon(CFrontEnd* engine);
  // The arrows follow the highlighted mission, once a frame on the mission-select screen.
  void UpdateMissionArrows(CFrontEnd* engine);
  std::int32_t NewWeaponList[MAX_NEW_WEAPONS] = {}, NewWeaponGroup[MAX_NEW_WEAPONS] = {};
  std::int32_t NewWeaponIndex[MAX_NEW_WEAPONS] = {};
  std::int32_t NewWeaponCount = 0, NewWeaponShown = 0;

  // ---- save, load and name-entry screens (SaveScreens.cpp) ----
  void ShowSaveSlots(CFrontEnd* engine);
  // Where each slot button leads in LoadScreenMode, and the highlighted save's picture.
  void UpdateLoadScreen(CFrontEnd* engine);
  void SetLoadScreenMode(CFrontEnd* engine, std::int32_t mode);
  // One step of the dialogue that waits for a worker or a confirm press (SaveDialogueState).
  void UpdateSaveDialogue(CFrontEnd* engine);
  void OnSaveScreenMessage(CFrontEnd* engine, const FEGameMessage& message);
  void OnSelectGameMessage(CFrontEnd* engine, const FEGameMessage& message);
  void OnLoadScreenMessage(CFrontEnd* engine, const FEGameMessage& message);
  void OnIDEntryMessage(CFrontEnd* engine, const FEGameMessage& message);
  void DeleteChosenSave(CFrontEnd* engine);
  void StartChosenLoadOrSave(CFrontEnd* engine);
  // The typed characters of the window layer into the name box, twice a frame on IDEntry:
  // before the menu reads its keys, those typed before the frame's first menu key
  // (untilMenuKey), so that a name's last letter and Return typed within one slow frame act
  // in that order; after it, the rest.
  void UpdateNameEntry(CFrontEnd* engine, bool untilMenuKey = false);
  // The engine's append filter while the main script runs: a typed name stays narrower than
  // 201 pixels at its text's size.
  static bool TextFitsCallback(void* context, frontendelement_text* element, std::int32_t screen,
                               std::int32_t index, const void* current, const void* add, bool wide);
  // CurrentPort and CurrentSlot (and CurrentSaveSlot) from the load screen's states.
  void ReadSaveLocation(CFrontEnd* engine, bool withSave);
  // The first listed save of the disk, -1 none.
  std::int32_t FirstListedSave() const;
  // The first free slot of the disk, 0 when all seven hold a save.
  std::int32_t FirstFreeSave() const;
  void SetMainStart(CFrontEnd* engine, const char* screen, const std::string& element);

  std::int32_t MissionLocationIdx[MAXMISSIONS] = {}, MissionSubMissionIdx[MAXMISSIONS] = {};
  std::int32_t MissionLetter[MAXMISSIONS] = {}, MissionPersistent[MAXMISSIONS] = {};
  CFrontEnd* MainEngine = nullptr;  // the engine the main script was last set up in
  TMainFrontEndIds Main;
  // The save screens' texts from the script.
  std::u16string EmptySlotText, SaveEmptySlotText, BlocksPre, BlocksPost, MUFullBrief, MUDamagedBrief;

  // ---- engines ----
  CFrontEnd OwnFE;  // the disclaimer's

  // ---- settings mirrors of the settings block ----
  std::int32_t Brightness = -1;  // -1: nothing applied yet
  std::int32_t Subtitles = 0;
  std::int32_t DisplayType = 0;  // 0 4:3 movies ("ps"), else 16:9 ("ws")
  std::int32_t AspectRatio = 0;  // the file's value + 1
  std::int32_t TwoPlayerSplit = 0;  // "2PlayerSplit": 0 one above the other
  std::int32_t AppliedDisplayType = 0;
  std::int32_t AspectMode = 0;  // 0 automatic, 1 the 4:3 picture, 2 the wide picture
  std::int32_t ResolutionIdx = 0;
  // The size the player chose ("ResolutionWidth" and "ResolutionHeight" of the settings,
  // written with ResolutionIdx): the index names a mode of one screen's list, which a smaller
  // screen lacks or orders otherwise. 0 x 0 when the file holds none (an older file).
  std::uint32_t ResolutionWidth = 0;
  std::uint32_t ResolutionHeight = 0;
  std::int32_t AntialiasingIdx = 0;
  std::int32_t BitDepthIdx = 0;
  std::int32_t VideoQuality = 200;  // replaced by the file or the first-run rule
  std::int32_t TerrainDetail = 0;   // 1 picks the "_hi" search paths and landscape
  std::int32_t DrawDistance = 0;    // 0 near, 1 far, 2 the level's own
  std::int32_t CloudShadows = 0, LensFlare = 0, SunGlare = 0;
  std::int32_t mousesensitivity = 5;
  std::int32_t MusicVolume = -1, EffectsVolume = -1, SpeechVolume = -1;  // 0..10; -1 forces the first apply
  std::uint32_t SoundtrackID = 0;
  std::int32_t SoundtrackIndex = 0;
  std::string InGameMusic;
  std::int32_t PlayerRumble[LINK_PLAYERS] = {};
  std::int32_t PlayerInvertAim[LINK_PLAYERS] = {};
  std::int32_t PlayerControlStyle[LINK_PLAYERS] = {};
  // The player machine's auto-aim (copied into its brain and back) and the invulnerability
  // setting that keeps damage off it.
  std::uint8_t AutoAim = 1;
  std::uint8_t Invulnerable = 0;
  std::int32_t PlayerController[LINK_PLAYERS] = {0, 0, 1, 2, 3};
  std::int32_t PlayerTeam[LINK_PLAYERS] = {};
  std::int32_t Player0ControlStyleIdx = 0;
  std::int32_t numplayers = 2, fraglimit = 10, timelimit = 5;
  std::int32_t levelindex = 0, gametype = 0, pickuprespawndelay = 0, SkinIndex = 0;
  std::int32_t LocationIdx = 0, SubMissionIdx = 0;
  std::int32_t planeIndex[3] = {};
  std::int32_t mechIndex[4] = {};

  // ---- settings of data\init.ini and data\gamevars.ini ----
  std::int32_t Init = 0, FrontEnd = 0, Level = 0, Coms = 0;  // pack modes: 0 off, 1 read, 2 build
  std::int32_t AutoPack = 0, UseCompositeLevelPack = 0;
  std::int32_t CreateFinishedGameSave = 0, GameDemo = 0, MenuSkip = 0, LogoSkip = 1, XBoxShowAllMissions = 1;
  std::int32_t Reboot = 0, RSMQuality = 2;
  std::int32_t AllowConfig = 0, ShowSafeArea = 0;
  float brightnessGamma = 0.0f, brightnessRange = 0.0f;  // start-up sets 1.0 and 255

  // ---- settings block ----
  CBlock* FELinkBlock = nullptr;  // owned
  bool FirstRun = false;

  // ---- input ----
  // Binding codes of the 34 actions (keyboard codes, 256 + mouse bit, 287 + pad bit), built
  // from KeyTable when a game starts; ResolveKeyBindings reads them.
  std::uint32_t Binding[KEY_ASSIGNMENTS] = {};
  // Input-map codes data\ControlConfig.txt gave an action (0: none); they stand in the
  // resolved table in place of the binding's.
  std::uint32_t ConfigBinding[KEY_ASSIGNMENTS] = {};
  std::uint8_t KeyState[256] = {};
  std::int32_t QuitKeyLocked = 0;
  std::int32_t ChooseKeyState = 0, ChooseKeyColumn = 0, ChooseKeyRow = 0;
  std::uint32_t KeyTable[3][2][18] = {};
  std::uint32_t DefaultKeyTable[4][2][18] = {};
  std::uint32_t LastInputTime = 0;
  std::int32_t ActiveController = 0;
  std::int32_t pendingController = -1;

  // ---- engine bookkeeping ----
  bool IngameActive = false;
  std::int32_t InsertControllerScreen = -1, IngameInsertControllerScreen = -1;
  std::int32_t DoorsScreen = -1, DoorsElement = -1, DoorsLoadingTextElement = -1;
  std::int32_t DoorsOpeningScreen = -1, DoorsForcedClosedElement = -1, PreStartButtonElement = -1;
  std::int32_t DoorsOpeningElement = -1, DoorsClosingElement = -1, DoorsClosedElement = -1;
  std::uint32_t ScrollerMatHandleDoors = 0, ScrollerStageHandleDoors = 0;

  // ---- audio ----
  CAudioManager* AudioManager = nullptr;      // owned; made by the front end's audio set-up
  CAudioManager* GameAudioManager = nullptr;  // the project data's, not owned
  std::int32_t MusicStream = -1;
  bool MusicStreamOpen = false;
  std::int32_t MusicState = 0;
  std::int32_t playMusic = 0;
  char musicFiles[2][256] = {};

  // ---- pack files ----
  bool FEPackOpen = false, ComsPackOpen = false, InitPackOpen = false;

  // ---- languages ----
  char Language[LANGUAGE_NAME_SIZE] = "";
  std::uint32_t SupportedLanguages = 0;
  char LanguageNames[MAX_LANGUAGES][LANGUAGE_NAME_SIZE] = {};

  // ---- run record (ResetRunRecord) ----
  std::int32_t FrontEndReturnCode = 0;  // how the front end was entered (0 start-up, 1..5)
  // Automatic pack building: a mission index list read from "data\autopack.txt".
  std::int32_t autoPackPasses = 0;
  std::uint8_t autoPackSteps[MAXMISSIONSPACK] = {};
  std::int32_t currentAutoPackStep = 0;
  std::int32_t levelsStarted = 0;
  bool autoPackListRead = false;
  bool PackProgress = false;
  std::int32_t PackProgressLevel = 0, PackProgressPass = 0;
  std::uint32_t campaign = 0, mission = 0;  // the campaign position that names a mission's pack
  bool saveStateAtPosition = false;         // the current campaign position keeps a saved level state
  std::int32_t musicKind = 0;               // 1 while the in-game music plays
  std::int32_t musicHandle = -1;
  // The level's extras ("%sextras\setup.txt"), gated by the user's settings.
  bool levelLensFlare = false, levelSunGlare = false, levelCloudShadows = false;
  float glareValues[3] = {};
  std::uint32_t gameOptions[10] = {};  // the game-setup screen's choices a demo recording keeps

  // ---- hardware and the options screens ----
  std::int32_t GraphicsClass = 0;
  bool MultisampleSupported[MULTISAMPLE_TYPES] = {true};
  bool FirstRunVideoDefaults = false;
  char MultisampleName[MULTISAMPLE_TYPES][64] = {};
  TOptionsScreenIds Options;
  static const TVideoDefaults videoDefaults[HARDWARE_CLASSES];
  std::uint32_t CrcTable[256] = {};
  std::uint32_t Checksum = 0;

  // ---- values the scene and game read that no settings screen sets yet ----
  bool fastMachine = true;          // false makes the movie player open movies at half size
  std::int32_t mode = 0;            // 2 sizes the weapon pool by player count alone
  std::int32_t defaultController = 0;

  // ---- members of later front-end screens (zero until they are built) ----
  bool CheatSampleFlag = false;
  bool OpeningDoorsActive = false, ClosingDoorsActive = false, MenuBlocked = false, TimeInvalid = false;
  // SaveRequestOff: no autosave until the campaign has been saved or loaded through a worker.
  bool DemoReplay = false, SaveRequest = false, SaveRequestOff = true, BestTimeChanged = false;
  std::int32_t PlayerTextState = 0, ControlsIndirectorState = 0;
  char16_t* SaveName[SAVE_CELLS] = {};  // owned; null: no entry
  char* SaveTimeText[SAVE_CELLS] = {};   // owned
  std::int32_t SaveMissionsComplete[SAVE_CELLS] = {};
  bool SaveListed[SAVE_CELLS] = {}, SaveUnusable[SAVE_CELLS] = {};
  std::int32_t CurrentPort = 0, CurrentSlot = 0, CurrentSaveSlot = 0;
  std::int32_t SaveTargetPort = 0, SaveTargetSlot = 0, SaveTargetNumber = 0;
  std::int32_t LoadScreenMode = 0, SaveDialogueState = 0, SaveToSlotMode = 0, CurrentDialogue = 0;
  std::uint32_t IdleStartTime = 0;
  bool IdleDisabled = false, ControllerChosen = false, TitlePending = false, RollingDemo = false;
  // DemoControlStyle: player 0's control style of the demo settings last read; -1 while none
  // were (a replay then keeps the player's own unless the demo itself says otherwise).
  std::int32_t MissileAllowance[2] = {}, DemoControlStyle = -1, GameRate = 25;
  // The mission that follows the one just played (the in-game front end's).
  std::int32_t NextMission = 0;

  // ---- the front end's data tables (FrontEndTables.cpp) ----
  static constexpr std::uint32_t MAXSELECTABLEWEAPONS = 30;
  static constexpr std::uint32_t WEAPON_INDEX_ENTRIES = 9;
  static constexpr std::uint32_t MAX_DEMO_ENTRIES = 32;
  static constexpr std::uint32_t MAX_MP_LEVELS = 64;
  void readWeaponsTable();
  void readMissilesTable();
  void readIntelligenceTable();
  void readDemosTable();
  void readMPLevelsTable();
  void readLanguagesTable();
  std::int32_t WeaponGroups = 0;
  std::int32_t WeaponGroupSize[MAX_WEAPON_GROUPS] = {};
  std::int32_t TotalWeapons = 0;
  std::int32_t WeaponUnlock[MAXSELECTABLEWEAPONS] = {};  // missions completed before each weapon is offered
  std::int32_t WeaponIndexTable[WEAPON_INDEX_ENTRIES] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::int32_t WeaponIndexEntries = 0;
  std::int32_t MissionMissiles[MAXMISSIONS][2] = {};
  std::int32_t MissileMissionsAvailable = 0;
  std::int32_t IntelligenceCount[MAXMISSIONS] = {};  // running totals
  std::int32_t IntelligenceTotal = 0;
  std::int32_t DemoCount = 0;
  std::int32_t DemoEntry[MAX_DEMO_ENTRIES] = {};
  std::int32_t MPLevel[MAX_MP_LEVELS] = {};
  std::int32_t MPLevelCount = 0;

  // ---- campaign progress and saved games (SaveGames.cpp, CampaignProgress.cpp) ----
  // The checksum of the save files; one register, so one checksum at a time. Each returns 0.
  std::int32_t CrcBegin();
  std::int32_t CrcUpdate(std::int32_t handle, const void* bytes, std::int32_t count);
  std::int32_t CrcEnd(std::int32_t handle, std::uint32_t* value);
  // The first SAVE_HEADER_BYTES of an open save: false on a short read, a checksum mismatch or
  // a missing magic (failType 1 for the last two and for a file of the wrong size).
  bool ReadSaveHeader(CBaseFile* file, void* nameBuffer, SYSTEMTIME* utc, SYSTEMTIME* local, void* recordBuffer,
                      std::int32_t* failType);
  void ScanSaveSlots(std::int32_t port, std::int32_t slot);
  void RefreshSaves(std::int32_t port, std::int32_t slot, CFrontEnd* frontEnd);
  void FreeSaveSlots(std::int32_t port, std::int32_t slot);
  // Writes save SaveTargetNumber beside the old one and moves it over only when whole.
  bool WriteSaveGame(std::int32_t port, std::int32_t slot, std::int32_t number);
  bool SaveFinishedGame();
  // Whether save `number` is a whole save of more progress than the campaign in memory: more
  // missions won, the campaign finished, or a best time the memory does not hold or beat.
  bool SaveHoldsMoreProgress(std::int32_t number);
  void ResetProgress(std::int32_t firstMission);
  // Semi.CurrentGame, LoadedSaveName and LoadedSaveTime change only when the whole file passed.
  bool LoadSaveGame(CFrontEnd* frontEnd, std::int32_t port, std::int32_t slot, std::int32_t number,
                    std::int32_t* failType);
  void DeleteSavedStates();
  void StartNewCampaign(CFrontEnd* frontEnd);
  TCampaignState Semi = {};
  char16_t SaveGameName[SAVE_NAME_UNITS] = {};
  char16_t LoadedSaveName[SAVE_NAME_UNITS] = {};
  SYSTEMTIME LoadedSaveTime = {};
  char16_t DefaultSaveName[SAVE_NAME_UNITS] = {};
  char DefaultSaveNameAscii[SAVE_NAME_UNITS] = {};
  char16_t UnusableSaveName[SAVE_NAME_UNITS] = {};

  // ---- load and save workers (AsyncSaveLoad.cpp) ----
  bool StartAsyncLoad(CFrontEnd* frontEnd, std::int32_t port, std::int32_t slot, std::int32_t number);
  bool StartAsyncSave(CFrontEnd* frontEnd, std::int32_t port, std::int32_t slot, std::int32_t number,
                      bool checkSpace);
  std::int32_t GetAsyncLoadStatus();
  std::int32_t GetAsyncSaveStatus();
  bool NewCampaignSpaceCheck = false;  // raised when a new campaign has just been named
  // Raised for an autosave: it is refused (a failed save) rather than written over a save that
  // holds more progress than the campaign in memory. A player's own overwrite is asked first.
  bool AutosaveKeepsProgress = false;
  // Why the last save was not written (SAVE_FAILURE_NONE after one that was); set by the save
  // worker before its result, so the main thread reads it once the worker's end is reported.
  SaveFailure LastSaveFailure = SAVE_FAILURE_NONE;

 private:
  static DWORD AsyncLoadThread(LPVOID link);
  static DWORD AsyncSaveThread(LPVOID link);
  std::int32_t reportWorkerEnd(std::atomic<std::int32_t>& result, HANDLE& thread, const std::int32_t (&statuses)[4]);
  // Written once by a worker (release) and read by the main thread (acquire): everything the
  // worker changed is visible once the main thread sees its result.
  std::atomic<std::uint8_t> workerRunning{0};
  std::atomic<std::int32_t> loadResult{0}, saveResult{0};
  HANDLE loadThread = nullptr, saveThread = nullptr;
  DWORD workerThreadId = 0;
  CFrontEnd* requestFrontEnd = nullptr;
  std::int32_t requestPort = 0, requestSlot = 0, requestNumber = 0;
  bool requestSpaceCheck = false;

  void ApplyVolume(CAudioManager* manager, std::int32_t category, std::int32_t volume);
};

// The project data's link; made (run record cleared) when there is none yet.
CFEGameLink& feLink();
// Test fixtures: the project data gets a fresh link.
void resetFELink();
// The disclaimer's and the doors' engines unloaded (their textures are the device's): shut-
// down, before the device goes.
void unloadFrontEndEngines();

// The display and audio the settings act on; tests replace them.
struct LinkOutputs {
  bool (*displayExists)();
  void (*setGammaOffset)(std::int32_t shift);
};
void setLinkOutputs(const LinkOutputs& outputs);
void resetLinkOutputs();

// "Mission%dButton" and the like with n put in.
std::string numbered(const char* format, std::int32_t n);
