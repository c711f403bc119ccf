// Reading a script: the main block's keys, the sample declarations, the language texts and
// positions, the view mapping, then every screen in two passes so that references by name
// (start elements, command lists) can reach everything pass 0 created.
#include "Audio/AudioManager.h"
#include "D3DCore8/D3DCore.h"
#include "FrontEnd/FEReport.h"
#include "FrontEnd/FrontEnd.h"
#include "animation/ModelAnim.h"
#include "R3Adudez/ModelManager.h"
#include "platform/crt/Crt.h"
#include "utility/SimpleList.h"
#include "utility/blockFile.h"
#include "winfile/BaseFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// A value text of at most 255 characters into a 256-byte field; longer is reported and refused.
bool readField(CBlock* block, const char* key, char* field, const char* what) {
  // The value is read into a full-size buffer first, so its length can be checked before the copy.
  // On a missing or refused value the field keeps its old content: 255 characters fit with the
  // terminator, 256 do not.
  char value[MAX_PARAMETER_VALUE_LENGTH + 1];
  if (!block->parseString(key, value, sizeof value)) return false;
  if (std::strlen(value) >= static_cast<std::size_t>(FE_NAME_SIZE)) {
    feReport(std::string("FrontEnd Script: ") + what + " longer than 255 characters");
    return false;
  }
  std::strcpy(field, value);
  return true;
}

std::string lower(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // characters above 127 can give where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// true or false in any case; other text is reported and leaves the flag.
void frontEndLoadReadFlag(CFrontEnd* fe, CBlock* block, const char* key, bool* flag) {
  char value[MAX_PARAMETER_VALUE_LENGTH + 1];
  // A missing key is not a fault: the flag keeps its default and nothing is reported.
  if (!block->parseString(key, value, sizeof value)) return;
  if (crt::stricmp(value, "true") == 0)
    *flag = true;
  else if (crt::stricmp(value, "false") == 0)
    *flag = false;
  else
    feReport(std::string("FrontEnd Script: Illegal parameter <") + value + "> for " + key + fe->WhereText());
}

}  // namespace

// Fills the engine in a fixed order, since each step passes its results on through member fields.
// Failures before the main block is read return directly; from then on the load runs to the end
// and only the start screen decides the result. Positions serve only while the screens load and
// are dropped at the end.
bool CFrontEnd::Load(const char* scriptPath, CAudioManager* audioManager) {
  // Has to come before AudioManager is replaced, so that the old samples go back to the manager
  // that loaded them.
  if (Initialised) Unload();
  // 1. fresh tables, queues and ring
  Anim.clear();
  RSMList.clear();
  AudioManager = audioManager;
  for (std::int32_t i = 0; i < FE_QUEUE_SLOTS; ++i) {
    QueueList[i] = nullptr;
    QueuePosition[i] = 0;
    QueueWaitUntil[i] = 0;
  }
  NextFEWrite = NextFERead = 0;
  FreeSamples();
  // readField leaves the field alone when the key is missing, so without this the previous
  // script's start screen name would be looked up.
  StartScreenName[0] = 0;

  // 2. script name and folder
  const char* slash = scriptPath ? std::strrchr(scriptPath, '\\') : nullptr;
  if (!scriptPath || std::strlen(scriptPath) >= static_cast<std::size_t>(FE_NAME_SIZE) || !slash) {
    feReport(std::string("FrontEnd Script: Script path must name a folder and hold at most 255 characters\nFile: ") +
             (scriptPath ? scriptPath : ""));
    return false;
  }
  std::strcpy(ScriptName, scriptPath);
  std::strcpy(ScriptFolder, scriptPath);
  // Cuts just after the last backslash, which stays: for data\frontend\x.fe the slash is at 13,
  // the terminator goes to 14 and the folder is data\frontend\.
  ScriptFolder[slash - scriptPath + 1] = 0;

  // 3. the block file
  SimpleList<CBlock*> blocks;
  if (!loadBlockFile(scriptPath, blocks, 4)) {
    feReport(std::string("FrontEnd Script: Failed to read file\nFile: ") + ScriptName);
    blocks.deleteAllItems();
    return false;
  }
  // 4. one main block
  if (blocks.HowManyItems() != 1) {
    feReport(std::string("FrontEnd Script: There must be 1 and only 1 main block\nFile: ") + ScriptName);
    // Only an empty file ends the load. With several main blocks the report is made and loading
    // goes on with the first.
    if (blocks.HowManyItems() == 0) {
      blocks.deleteAllItems();
      return false;
    }
  }
  CBlock* main = nullptr;
  blocks.rewind();
  blocks.getCurrentListItem(&main);

  // 5. - 8.
  ReadMainBlock(main);
  ReadSampleDeclarations(main);
  clearSampleSet(&SampleDefaults);
  ReadSampleSet(main, &SampleDefaults);
  LoadLanguageFile();
  LoadPositions();
  // 9.
  ComputeViewMapping();

  // 10. screens
  NumScreens = static_cast<std::int32_t>(main->getSubBlockCount());
  if (NumScreens < 1) {
    feReport(std::string("Must be at least 1 screen!\nFile: ") + ScriptName);
    // Not an immediate failure: both passes then do nothing, no start screen is found, and the
    // check at the end unloads and returns false.
    NumScreens = 0;
  }
  Screen.reset(NumScreens > 0 ? new CFEScreen[static_cast<std::size_t>(NumScreens)] : nullptr);
  ClearLoadPath();

  // 11. two passes
  for (std::int32_t pass = 0; pass < 2; ++pass) {
    for (std::int32_t i = 0; i < NumScreens; ++i) {
      CBlock* block = nullptr;
      main->getSubBlock(static_cast<std::uint32_t>(i), &block);
      CFEScreen& screen = Screen[static_cast<std::size_t>(i)];
      if (pass == 0) {
        screen.Index = i;
        // A block of another name is reported but still loaded as a screen, so screen indexes
        // always match the block's position in the script.
        if (crt::stricmp(block->getName(), "screen") != 0)
          feReport(std::string("Unexpected block type <") + block->getName() + ">\nFile: " + ScriptName);
      }
      // A provisional path part such as Screen0, for reports made before the screen's ID is known;
      // CFEScreen::Load replaces it.
      char part[32];
      std::snprintf(part, sizeof part, "Screen%d", i);
      PushLoadPath(part);
      // Must be set before the call to Load, which reads Engine at once.
      if (pass == 0) screen.Engine = this;
      screen.Load(block, pass);
      PopLoadPath();
    }
  }

  // 12.
  Initialised = true;
  // The block tree is needed through both passes and freed here, so screens and elements must not
  // keep pointers to their blocks.
  blocks.deleteAllItems();

  // 13. the start screen; without one there is nothing to show
  StartScreen = -1;
  // A separate variable keeps StartScreen at -1 unless the search succeeds; 0 is a valid screen
  // index.
  std::int32_t start = -1;
  if (StartScreenName[0] && FindScreen(StartScreenName, &start)) StartScreen = start;
  // 14.
  PosElement.clear();
  if (StartScreen < 0) {
    feReport(std::string("FrontEnd Script: StartScreen ") + StartScreenName + " doesn't exist" + WhereText());
    // Unload works only on an engine marked as initialised, which is why the flag is set before
    // this check. It releases everything the two passes created.
    Unload();
    return false;
  }
  return true;
}

// Missing keys are reported without stopping the load. Of these keys, startscreen is the one Load
// itself insists on, through its check of the start screen at the end.
void CFrontEnd::ReadMainBlock(CBlock* main) {
  struct FloatKey {
    const char* key;
    float* field;
    const char* missing;
  };
  if (!readField(main, "startscreen", StartScreenName, "startscreen"))
    feReport("FrontEnd script: startscreen not defined in global block");
  // Two tables rather than one, because the output size between them has a fallback instead of a
  // report.
  const FloatKey required[] = {
      {"inputspacex", &InputSpaceX, "FrontEnd script: inputspacex not defined in global block"},
      {"inputspacey", &InputSpaceY, "FrontEnd script: inputspacey not defined in global block"},
  };
  for (const FloatKey& k : required)
    if (!main->parseFloat(k.key, k.field)) feReport(k.missing);
  // Without the key the output space follows the device's current screen size, so the display mode
  // has to be set before the script is loaded.
  if (!main->parseFloat("outputspacex", &OutputSpaceX)) OutputSpaceX = static_cast<float>(D3DCore.GetScreenWidth());
  if (!main->parseFloat("outputspacey", &OutputSpaceY)) OutputSpaceY = static_cast<float>(D3DCore.GetScreenHeight());
  const FloatKey view[] = {
      {"nearplane", &NearPlane, "FrontEnd script: nearplane not defined in global block"},
      {"farplane", &FarPlane, "FrontEnd script: farplane not defined in global block"},
      {"zplane", &ZPlane, "FrontEnd script: zplane not defined in global block"},
      {"viewportx", &ViewportX, "FrontEnd script: viewportx not defined in global block"},
      {"viewporty", &ViewportY, "FrontEnd script: viewporty not defined in global block"},
      {"texturesize", &TextureSize, "FrontEnd script: texturesize not defined in global block"},
  };
  for (const FloatKey& k : view)
    if (!main->parseFloat(k.key, k.field)) feReport(k.missing);
  char language[FE_NAME_SIZE] = {};
  // readField also returns false for a name that is too long, so that case gives two reports: the
  // length and the missing language file.
  if (readField(main, "language", language, "language"))
    SetLanguageFile(language);
  else
    feReport("FrontEnd script: language file not specified in global block");
  if (!readField(main, "PosFile", PosFile, "PosFile"))
    feReport("FrontEnd script: Position File not specified in global block");
}

// Reads Sample1, Sample2 and so on up to the first missing number. A faulty declaration is skipped
// without taking a slot, so indexes stay dense: if Sample2 is faulty, Sample3 gets index 1. Sample
// indexes are therefore not the script's numbers minus one.
void CFrontEnd::ReadSampleDeclarations(CBlock* main) {
  NumSamples = 0;
  for (std::int32_t n = 1;; ++n) {
    char key[32];
    std::snprintf(key, sizeof key, "Sample%d", n);
    char value[MAX_PARAMETER_VALUE_LENGTH + 1];
    if (!main->parseString(key, value, sizeof value)) break;
    // Tested only after a further key was found, so a script that exactly fills the table gives no
    // report.
    if (NumSamples >= FE_MAX_SAMPLES) {
      feReport(std::string("FrontEnd Script: More than 16 samples declared (") + key + ")\nFile: " + ScriptName);
      break;
    }
    // [stream] id file, separated by blanks, tabs or commas
    std::vector<std::string> t;
    // The text "stream intro, music\intro.wav" gives three parts. The test for *p must come before
    // strchr, which would also match the terminator and run past the end.
    for (char* p = value; *p;) {
      while (*p && std::strchr(" \t,", *p)) ++p;
      char* s = p;
      while (*p && !std::strchr(" \t,", *p)) ++p;
      // Empty when the value ends in separators; no part is added then.
      if (p > s) t.emplace_back(s, p);
    }
    const bool stream = !t.empty() && crt::stricmp(t[0].c_str(), "stream") == 0;
    const std::size_t first = stream ? 1 : 0;
    // A plain sample needs two parts, a stream three with its leading word. Further parts are
    // ignored.
    if (t.size() < first + 2) {
      feReport(std::string("FrontEnd Script: Error in sample declaration ") + key + "\nFile: " + ScriptName);
      continue;
    }
    const std::string& id = t[first];
    const std::string& file = t[first + 1];
    const std::int32_t i = NumSamples;
    if (stream) {
      // folder\language\name.wma, or folder\cheat\name.wma when cheating and present
      const std::size_t cut = file.rfind('\\');
      const std::string name = cut == std::string::npos ? "" : file.substr(cut + 1);
      // The last three characters are about to be cut off, so a shorter name cannot be used.
      if (cut == std::string::npos || name.size() < 3) {
        feReport(std::string("FrontEnd Script: Stream sample needs a folder and a file name: ") + file + "\nFile: " +
                 ScriptName);
        continue;
      }
      const std::string folder = file.substr(0, cut);
      // Replaces the last three characters whatever they are and keeps the dot. With language
      // english, music\intro.wav becomes music\english\intro.wma.
      const std::string wma = name.substr(0, name.size() - 3) + "wma";
      std::string path = folder + "\\" + LanguageName + "\\" + wma;
      if (CheatSamples) {
        const std::string cheat = folder + "\\cheat\\" + wma;
        // The language path stays in force when there is no cheat file, so a cheat folder may hold
        // just some of the streams.
        if (CBaseFile::FileExists(cheat.c_str())) path = cheat;
      }
      SampleStreamName[i] = lower(path);
      SampleIsStream[i] = true;
      // A stream keeps only its path here and loads nothing; the 0 also tells FreeSamples that
      // there is nothing to release.
      SampleHandle[i] = 0;
    } else {
      SampleStreamName[i].clear();
      SampleIsStream[i] = false;
      // Plain samples are loaded at once. Without an audio manager the declaration still takes its
      // slot with handle 0, so indexes are the same with and without sound.
      SampleHandle[i] = AudioManager ? AudioManager->loadSample(file.c_str(), 0) : 0;
    }
    SampleName[i] = lower(id);
    StreamHandle[i] = -1;
    ++NumSamples;
  }
}

// Releases only plain samples with a handle other than 0, then empties the slots. It uses the
// current AudioManager, so it has to run before another manager is set.
void CFrontEnd::FreeSamples() {
  for (std::int32_t i = 0; i < NumSamples; ++i) {
    if (!SampleIsStream[i] && SampleHandle[i] != 0 && AudioManager) AudioManager->releaseSample(SampleHandle[i]);
    SampleName[i].clear();
    SampleStreamName[i].clear();
    SampleIsStream[i] = false;
    SampleHandle[i] = 0;
    StreamHandle[i] = -1;
  }
  NumSamples = 0;
}

void CFrontEnd::FreeSharedModels() {
  // An entry whose model failed to load stays in the list with a null pointer, so that indexes
  // remain valid; it is skipped here.
  for (FERSMEntry& e : RSMList)
    if (e.RSM) DestroyModel(e.RSM, true);
  RSMList.clear();
  Anim.clear();
}

// Takes the script down from its users to its resources: queue, screens, sounds, then shared
// models. The language name set by SetLanguage is left alone and applies to the next Load.
void CFrontEnd::Unload() {
  if (!Initialised) {
    feReportCheck("FrontEnd: Unload without a loaded script", "Initialised");
    return;
  }
  // The slots hold plain pointers to command lists whose owners are elements, so they are emptied
  // before the screens are destroyed.
  for (std::int32_t i = 0; i < FE_QUEUE_SLOTS; ++i) QueueList[i] = nullptr;
  // Destroys the elements while the shared models, animations and samples they may refer to still
  // exist.
  Screen.reset();
  NumScreens = 0;
  StartScreen = -1;
  CurrentScreen = -1;
  TextElement.clear();
  Unicode = false;
  // Playing effects must stop before FreeSamples gives back the samples they use.
  if (AudioManager) AudioManager->stopAllEffects();
  LanguageFile.clear();
  FreeSamples();
  FreeSharedModels();
  PosElement.clear();
  // Text records release their fonts with their elements.
  for (const FontInfo& font : Font)
    if (font.Used || font.RefCount != 0) feReportCheck("FrontEnd: a font is still in use at unload", "!FontInfo[i].Used");
  Initialised = false;
}

// ---- screens ----

CFEScreen::~CFEScreen() = default;

// Pass 0 reads the ID and background and makes the element slots; pass 1 resolves the start
// element and the samples. Both then walk the same sub-blocks, and pass 1 relies on the count
// stored by pass 0, so each pass must get the same block.
void CFEScreen::Load(CBlock* block, std::int32_t pass) {
  CFrontEnd* fe = Engine;
  char id[MAX_PARAMETER_VALUE_LENGTH + 1];
  if (pass == 0) {
    if (block->parseString("ID", id, sizeof id)) {
      IDString = id;
      fe->ReplaceLoadPath(id);
    } else {
      feReport("FrontEnd Script: Error reading screen ID" + fe->WhereText(false));
    }
    Elements = static_cast<std::int32_t>(block->getSubBlockCount());
    if (Elements < 1) feReport("FrontEnd Script: Screen must contain at least 1 element" + fe->WhereText());
    float rgb[3];
    char text[MAX_PARAMETER_VALUE_LENGTH + 1];
    // Read as plain text first to tell a missing key, which is fine, from a malformed one, which
    // is reported with its text.
    if (block->parseString("backgroundrgb", text, sizeof text)) {
      Vector3 v;
      if (block->parseVector("backgroundrgb", &v)) {
        rgb[0] = v.x;
        rgb[1] = v.y;
        rgb[2] = v.z;
        // The cast drops the fraction: 127.9 becomes 127.
        BackgroundR = static_cast<std::int32_t>(rgb[0]);
        BackgroundG = static_cast<std::int32_t>(rgb[1]);
        BackgroundB = static_cast<std::int32_t>(rgb[2]);
        HasBackground = true;
      } else {
        feReport(std::string("FrontEnd Script: Error reading backgroundrgb <") + text + ">" + fe->WhereText());
      }
    }
    Element.clear();
    // Every slot starts out null, and an element that cannot be created leaves its slot null. The
    // others keep the index of their block, and users of the list must allow for null.
    Element.resize(static_cast<std::size_t>(Elements));
  } else {
    // Load pushed the numbered part again for this pass, so the ID has to be put back for the
    // reports.
    if (!IDString.empty()) fe->ReplaceLoadPath(IDString.c_str());
    char start[MAX_PARAMETER_VALUE_LENGTH + 1];
    if (!block->parseString("startelement", start, sizeof start)) {
      feReport("FrontEnd Script: Error reading start element" + fe->WhereText(false));
    } else if (!FindElement(start, &StartElement)) {
      // FindElement writes straight into the member, so a failed search is reset to -1, which
      // Activate takes as no start element.
      StartElement = -1;
      feReport(std::string("FrontEnd Script: StartElement ") + start + "doesn't exist" + fe->WhereText());
    }
    char flag[MAX_PARAMETER_VALUE_LENGTH + 1];
    // Any text but true counts as false without a report, unlike the flags of elements.
    if (block->parseString("BackButtonSwitch", flag, sizeof flag)) BackButtonSwitch = crt::stricmp(flag, "true") == 0;
    // The script's defaults go in first, and the screen's own sample keys are then written over
    // them.
    Samples = fe->SampleDefaults;
    fe->ReadSampleSet(block, &Samples);
    ErrorSample = Samples.ErrorSample;
  }
  for (std::int32_t j = 0; j < Elements; ++j) {
    char part[32];
    std::snprintf(part, sizeof part, "Element%d", j);
    fe->PushLoadPath(part);
    CBlock* sub = nullptr;
    if (!block->getSubBlock(static_cast<std::uint32_t>(j), &sub))
      feReport("FrontEnd Script: Failed to read element block" + fe->WhereText());
    else
      LoadElement(j, sub, pass);
    fe->PopLoadPath();
  }
}

void CFEScreen::LoadElement(std::int32_t index, CBlock* block, std::int32_t pass) {
  // The position in this list is the type code, so the order must match the ET_ constants that
  // index the constructor table.
  static const char* const TYPES[ET_NUMTYPES] = {"button", "image",  "multiimage", "valueimage",
                                                 "text",   "multitext", "rsm",    "indirector"};
  CFrontEnd* fe = Engine;
  std::unique_ptr<frontendelement>& slot = Element[static_cast<std::size_t>(index)];
  if (pass == 0) {
    if (slot) feReportCheck("FrontEnd Script: Element slot already filled" + fe->WhereText(), "Element[Index] == NULL");
    char id[MAX_PARAMETER_VALUE_LENGTH + 1] = {};
    // An element without an ID is reported but still created. It stays nameless, so GetName
    // returns null for it.
    const bool hasId = block->parseString("ID", id, sizeof id);
    if (hasId)
      fe->ReplaceLoadPath(id);
    else
      feReport("FrontEnd Script: Error reading element ID" + fe->WhereText(false));
    char type[MAX_PARAMETER_VALUE_LENGTH + 1];
    if (!block->parseString("Type", type, sizeof type)) {
      feReport("FrontEnd Script: Missing element type" + fe->WhereText());
      return;
    }
    std::int32_t code = -1;
    for (std::int32_t t = 0; t < ET_NUMTYPES; ++t)
      if (crt::stricmp(type, TYPES[t]) == 0) code = t;
    if (code < 0) {
      feReport(std::string("FrontEnd Script: Illegal element type ") + type + fe->WhereText());
      return;
    }
    FEElementConstructor make = getFEElementConstructor(code);
    if (!make) {
      feReport(std::string("FrontEnd Script: Element type ") + type + " is not available in this build" +
               fe->WhereText());
      return;
    }
    slot.reset(make(code));
    // A registered constructor may return null; the slot then stays empty and pass 1 passes over
    // it.
    if (!slot) return;
    frontendelement* e = slot.get();
    // Type, the flags, Index, Screen and the name are all set before the element's own Load runs
    // below, because its checked casts need Type and GetFrontEnd goes through Screen.
    e->Type = code;
    // Only a button can become the screen's back button, recognised by its ID in any case. If
    // several match, the last one wins.
    if (code == ET_BUTTON && hasId && crt::stricmp(id, "sysbackbutton") == 0) BackButton = index;
    frontEndLoadReadFlag(fe, block, "Invisible", &e->Invisible);
    frontEndLoadReadFlag(fe, block, "Message", &e->MessageFlag);
    frontEndLoadReadFlag(fe, block, "WideScreenSelect", &e->WideScreenSelect);
    frontEndLoadReadFlag(fe, block, "Callback", &e->Callback);
    e->Index = index;
    e->Screen = this;
    if (hasId) e->SetName(id);
  } else {
    if (slot && slot->GetName()) fe->ReplaceLoadPath(slot->GetName());
  }
  // Runs in both passes, and only for elements that were created, so a faulty element does not
  // stop the rest of its screen.
  if (slot) slot->Load(block, pass);
}
