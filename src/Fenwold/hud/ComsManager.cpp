// The coms manager's start, level set-up, requests and tables (see ComsManager.h).
#include "Fenwold/hud/ComsManager.h"

#include "FEGameLink/FEGameLink.h"
#include "Fenwold/hud/ComsInternal.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/hud/HudMessagePool.h"
#include "Fenwold/hud/MessageBar.h"
#include "TextDatabase/TextCodePage.h"
#include "TextDatabase/TextDB.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"
#include "winfile/PackFile.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The vital and general filters look up their text in COMSTEXTID by textId. For scripted messages
// one id serves two tables: WAVTEXTID holds the text and WAVID the sample's name.
constexpr char COMSTEXTID[] = "COMSTEXTID";
constexpr char WAVTEXTID[] = "WAVTEXTID";
constexpr char WAVID[] = "WAVID";

// Null means no text at all, which hasText records; an empty string from a table still counts as
// text.
void comsManagerSetText(ComsMessage& message, const char16_t* text) {
  message.hasText = text != nullptr;
  message.text = text ? text : u"";
}

// A caller's sample path; one that does not fit is refused, and the message plays nothing.
void copySamplePath(ComsMessage& message, const char* path) {
  // Emptied first, so a null path leaves a message without a sample.
  message.samplePath[0] = 0;
  if (path) comsFormatPath(message.samplePath, sizeof message.samplePath, "sample", "%s", path);
}

// Only VitalFilter calls this. Scripted and general messages keep the ComsMessage defaults for
// these fields: no interrupt, position 0.5, 0.5 and small text.
void copyCommon(ComsMessage& message, const ComsRequest& request) {
  message.interrupt = request.interrupt;
  message.x = request.x;
  message.y = request.y;
  message.largeText = request.largeText;
}

// The callback stays set until PackFile::ClearAddCallback, so each caller clears it right after
// loading its table.
void addLanguageVariantsFor(const char* folder) {
  PackFile::SetAddCallback(folder, reinterpret_cast<std::uintptr_t>(&feLink()), &CFEGameLink::AddLanguageVariants);
}

void readSettings(ComsManagerState& m) {
  char path[300];
  std::snprintf(path, sizeof path, "%s\\ComsManager.txt", m.comsDataPath);
  CBlock* first = nullptr;
  // Parsed into locals, so a file with only one good key changes neither setting: both are taken
  // or both keep their values.
  float y = m.scrollingTextBarYpos;
  std::int32_t speed = m.scrollingTextSpeed;
  const bool ok = loadFirstBlock(path, &first, 64) && first && first->parseFloat("ScrollingTextBarYpos", &y) &&
                  first->parseInt("ScrollingTextSpeed", &speed);
  // Runs before the early return, so the block is freed when parsing fails too; deleting null does
  // nothing.
  delete first;
  if (!ok) {
    char message[360];
    std::snprintf(message, sizeof message, "Failed to parse %s", path);
    assertFailedMsg(message, "false", __FILE__, __LINE__);
    return;
  }
  m.scrollingTextBarYpos = y;
  m.scrollingTextSpeed = speed;
}

void fillFilter(ComsFilter* f, const ComsManagerState& m, const char* levelPath, const char* missionName) {
  if (!f) return;
  // Stops at the first path that does not fit, leaving the later ones as they were. That is why a
  // filter must check pathsFit before it builds a name from them.
  f->pathsFit = comsFormatPath(f->levelPath, sizeof f->levelPath, "level", "%s", levelPath) &&
                comsFormatPath(f->missionPath, sizeof f->missionPath, "mission", "%s%s", levelPath, missionName) &&
                comsFormatPath(f->comsDataPath, sizeof f->comsDataPath, "coms data", "%s", m.comsDataPath);
  std::snprintf(f->language, sizeof f->language, "%s", m.language);
}

}  // namespace

ComsManagerState& comsManager() {
  // Never deleted, so no destructor runs at program exit; resetComsManager rebuilds the object in
  // the same storage.
  static ComsManagerState* state = new ComsManagerState;  // lives for the whole run
  return *state;
}

CAudioManager* comsAudio() { return getProjData()->getAudioManager(); }

bool comsFormatPath(char* out, std::size_t size, const char* what, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(out, size, format, args);
  va_end(args);
  // vsnprintf returns the length the whole text needs, without its terminator. A 132-byte buffer
  // therefore accepts 131 characters and refuses 132, and a negative result is an encoding error.
  if (n >= 0 && static_cast<std::size_t>(n) < size) return true;
  char message[200];
  std::snprintf(message, sizeof message, "Coms %s path too long (%d of at most %zu characters): refused", what, n,
                size - 1);
  assertFailedMsg(message, "false", __FILE__, __LINE__);
  // A cut-off path could name another file, so none is left behind; the display treats an empty
  // sample path as nothing to play.
  out[0] = 0;
  return false;
}

void ScriptedFilter::filter(const ComsRequest& request, ComsMessage& message) {
  message.type = ComsRequest::TYPE_SCRIPTED;
  comsManagerSetText(message, TextDB::getText(WAVTEXTID, request.scriptWavId));
  message.samplePath[0] = 0;
  const char16_t* name = TextDB::getText(WAVID, request.scriptWavId);
  // The text is already set, so a message without a usable sample name still shows, only silently.
  if (!name || !pathsFit) return;
  char narrow[257];
  char16_t cut[257];
  std::size_t n = 0;
  while (n < 256 && name[n]) cut[n] = name[n], ++n;
  cut[n] = 0;
  unicodeToAscii(cut, narrow, sizeof narrow);
  // The level path must bring its own trailing backslash: "lev\" with language "english" and name
  // "a1" gives "lev\coms\english\samples\a1".
  comsFormatPath(message.samplePath, sizeof message.samplePath, "sample", "%scoms\\%s\\samples\\%s", levelPath,
                 language, narrow);
}

// A negative textId means no text, while 0 is an ordinary id that is looked up.
void VitalFilter::filter(const ComsRequest& request, ComsMessage& message) {
  message.type = ComsRequest::TYPE_VITAL;
  copyCommon(message, request);
  comsManagerSetText(message, request.textId >= 0 ? TextDB::getText(COMSTEXTID, request.textId) : nullptr);
  copySamplePath(message, request.samplePath);
}

void GeneralFilter::filter(const ComsRequest& request, ComsMessage& message) {
  message.type = ComsRequest::TYPE_GENERAL;
  comsManagerSetText(message, request.textId >= 0 ? TextDB::getText(COMSTEXTID, request.textId) : nullptr);
  copySamplePath(message, request.samplePath);
}

// Must run before SetupMissionComs, which uses the filters, data path and language stored here. It
// can be called again: filters that already exist are kept, not allocated anew.
void InitComs(const char* comsDataPath, const char* language) {
  ComsManagerState& m = comsManager();
  comsFormatPath(m.comsDataPath, sizeof m.comsDataPath, "coms data", "%s", comsDataPath ? comsDataPath : "");
  // Needs the data path stored just above, and must come before the display takes its copies of
  // the scrolling settings.
  readSettings(m);

  ComsDisplay& d = m.display;
  d.scrollingTextBarYpos = m.scrollingTextBarYpos;
  d.scrollingTextSpeed = m.scrollingTextSpeed;
  d.bar = HudGetMessageBar();
  d.pool = HudGetMessagePool();
  for (ComsDisplay::EffectSlot& s : d.slots) s = ComsDisplay::EffectSlot{};
  comsClearVitalChannel(d);

  if (!m.scripted) m.scripted = new (std::nothrow) ScriptedFilter;
  ASSERTMSG(m.scripted != nullptr, "ScriptedFilter!=NULL");
  if (!m.general) m.general = new (std::nothrow) GeneralFilter;
  ASSERTMSG(m.general != nullptr, "GeneralFilter!=NULL");
  if (!m.vital) m.vital = new (std::nothrow) VitalFilter;
  ASSERTMSG(m.vital != nullptr, "VitalFilter!=NULL");

  const char* ld = language ? language : "";
  ASSERTMSG(std::strlen(ld) < COMS_LANGUAGE_SIZE, "Language Strign too long");
  std::snprintf(m.language, sizeof m.language, "%s", ld);

  char table[300];
  if (comsFormatPath(table, sizeof table, "text table", "%s\\%s\\text.txt", m.comsDataPath, m.language)) {
    addLanguageVariantsFor(m.comsDataPath);
    TextDB::loadTable(table, COMSTEXTID);
    PackFile::ClearAddCallback();
  }
}

void SetupMissionComs(const char* levelPath, char* missionExtension) {
  ComsManagerState& m = comsManager();
  // Messages still queued from before belong to another level's objects: their callbacks
  // must never run against this one.
  FlushComsMessages();
  const char* level = levelPath ? levelPath : "";

  // Missions A to D are mission2 to mission5; no extension is mission1. Anything else has
  // no mission name.
  char missionName[16] = "";
  std::int32_t index = 0;
  if (missionExtension) {
    // Changes the caller's own buffer, so the extension must be writable. Without upper case the
    // subtraction below would go wrong: 'b' would give 34 where 'B' gives 2.
    for (char* p = missionExtension; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    // 'B' is 0x42, so the index is 2 and the name "mission3". 'E' gives 5, which is out of range
    // and leaves the name empty, so the mission path is then just the level path.
    if (missionExtension[0]) index = missionExtension[0] - 0x40;
  }
  ASSERTMSG(index >= 0 && index < 5, "misid <5");
  if (index >= 0 && index < 5) std::snprintf(missionName, sizeof missionName, "mission%d", index + 1);
  for (ComsFilter* f : {static_cast<ComsFilter*>(m.scripted), static_cast<ComsFilter*>(m.vital),
                        static_cast<ComsFilter*>(m.general)})
    fillFilter(f, m, level, missionName);

  char folder[300], texts[300], ids[300];
  // All three paths must fit before anything is loaded, so the texts and the ids are replaced
  // together or not at all.
  if (comsFormatPath(folder, sizeof folder, "level coms", "%scoms", level) &&
      comsFormatPath(texts, sizeof texts, "level text", "%scoms\\%s\\text.txt", level, m.language) &&
      comsFormatPath(ids, sizeof ids, "level wav id", "%scoms\\textid.txt", level)) {
    addLanguageVariantsFor(folder);
    TextDB::loadTable(texts, WAVTEXTID);
    PackFile::ClearAddCallback();
    // Loaded after the callback is cleared: the ids sit in the coms folder itself, outside the
    // language folders, and serve every language.
    TextDB::loadTable(ids, WAVID);
  }
}

void RequestMessage(const ComsRequest* request) {
  ASSERT(request != nullptr);
  if (!request) return;
  ComsManagerState& m = comsManager();
  ComsMessage message;
  message.callback = request->callback;
  message.callbackArgument = request->callbackArgument;
  // The display compares this time with that of the previous message to drop repeats within five
  // seconds.
  message.requestTime = getProjData()->getTime();
  // Set here for all three types, since no filter touches centring or wrap width.
  message.centred = request->centred;
  message.wrapWidth = request->wrapWidth;
  ComsFilter* filter = nullptr;
  switch (request->type) {
    case ComsRequest::TYPE_SCRIPTED: filter = m.scripted; break;
    case ComsRequest::TYPE_VITAL: filter = m.vital; break;
    case ComsRequest::TYPE_GENERAL: filter = m.general; break;
    default:
      // Nothing is queued for a type no channel serves.
      assertFailedMsg("Unknown message type in call to RequestMessage", "false", __FILE__, __LINE__);
      return;
  }
  if (!filter) return;  // not started
  filter->filter(*request, message);
  // The type doubles as the queue's index; the switch above lets only the three served types get
  // this far.
  m.queues[request->type].push_back(std::move(message));
}

// The reverse of the scripted filter's lookup: drops the folders from a sample path and finds the
// id whose WAVID entry is that name, ignoring the case of A to Z. On failure outId is left
// untouched.
bool FindScriptWavId(const char* samplePath, std::int32_t* outId) {
  if (!samplePath || !outId) return false;
  const char* name = std::strrchr(samplePath, '\\');
  name = name ? name + 1 : samplePath;
  char16_t wide[257];
  char cut[257];
  std::snprintf(cut, sizeof cut, "%s", name);
  asciiToUnicode(cut, wide, 257);
  std::uint32_t number = 0;
  bool found = TextDB::findId(WAVID, wide, &number);
  if (found) {
    // The table matches texts that begin with the name: only the same name counts.
    const char16_t* entry = TextDB::getText(WAVID, static_cast<std::int32_t>(number));
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    // Both texts must end at the same place. For "a1" against the entry "a10" the loop stops at 2,
    // where the entry still has '0', so the match is rejected.
    std::size_t i = 0;
    while (entry && entry[i] && wide[i] && lower(entry[i]) == lower(wide[i])) ++i;
    found = entry && entry[i] == 0 && wide[i] == 0;
  }
  if (!found) {
    char message[320];
    std::snprintf(message, sizeof message, "Failed to find script wav id for %s", cut);
    assertFailedMsg(message, "false", __FILE__, __LINE__);
    return false;
  }
  *outId = static_cast<std::int32_t>(number);
  return true;
}

void UpdateComs(std::uint32_t gameTime, bool held) {
  ComsManagerState& m = comsManager();
  // Holding stops only the main channel from being served; vital messages and the clean-up of
  // finished effects go on.
  m.held = held;
  m.now = gameTime;
  if (!m.display.bar || !m.display.pool) return;  // not started
  comsUpdateDisplay(m);
}

// Pauses the main speech stream only. Its end time is left alone, because it is measured in the
// game time passed to UpdateComs.
void PauseComs() {
  ComsDisplay& d = comsManager().display;
  if (d.mainStream != -1)
    if (CAudioManager* a = comsAudio()) a->pauseStream(d.mainStream);
}

void ResumeComs() {
  ComsDisplay& d = comsManager().display;
  if (d.mainStream == -1) return;
  if (CAudioManager* a = comsAudio()) {
    a->resumeStream(d.mainStream);
    // Sets the volume again on resuming, so a change made during the pause takes effect: a setting
    // of 7 gives 0.7, and a negative one counts as 0.
    a->setStreamVolume(d.mainStream, static_cast<float>(feLink().SpeechVolume < 0 ? 0 : feLink().SpeechVolume) * 0.1f);
  }
}

void FlushComsMessages() {
  ComsManagerState& m = comsManager();
  // Comes before the resets below, since it needs the stream handle to close the speech.
  comsStopMainChannel(m.display);
  comsClearVitalChannel(m.display);
  // The level's objects are going: a flushed message never calls back.
  m.display.mainHasMessage = false;
  m.display.mainMessage = ComsMessage{};
  m.display.mainStream = -1;
  // comsStopMainChannel leaves this set with an end time of 0, which would make the next update
  // treat the speech as finished and run its callback.
  m.display.mainSpeaking = false;
  for (auto& q : m.queues) q.clear();
}

void ShutdownComs() {
  ComsManagerState& m = comsManager();
  TextDB::removeAll();
  delete m.scripted;
  delete m.vital;
  delete m.general;
  // The null pointers matter: RequestMessage drops requests while a filter is missing, and
  // InitComs creates only filters that are null.
  m.scripted = nullptr;
  m.vital = nullptr;
  m.general = nullptr;
  for (auto& q : m.queues) q.clear();
}

ComsState comsState() {
  const ComsManagerState& m = comsManager();
  const ComsDisplay& d = m.display;
  ComsState s;
  for (int i = 0; i < 3; ++i) s.queued[i] = static_cast<std::uint32_t>(m.queues[i].size());
  // The same condition under which serveMainChannel takes no new message: text on the bar or
  // speech still running.
  s.mainBusy = (d.bar && d.bar->isActive()) || d.mainSpeaking;
  s.mainStream = d.mainStream;
  s.vitalStream = d.vitalStream;
  s.vitalBox = d.vitalBox;
  s.vitalHasMessage = d.vitalHasMessage;
  for (const ComsDisplay::EffectSlot& slot : d.slots) s.effectsPlaying += slot.effect != -1;
  s.scrollingTextBarYpos = m.scrollingTextBarYpos;
  s.scrollingTextSpeed = m.scrollingTextSpeed;
  // fillFilter gives each filter the same mission path, so the scripted one can speak for all
  // three.
  if (m.scripted) std::snprintf(s.missionPath, sizeof s.missionPath, "%s", m.scripted->missionPath);
  std::snprintf(s.language, sizeof s.language, "%s", m.language);
  return s;
}

void resetComsManager() {
  ComsManagerState& m = comsManager();
  delete m.scripted;
  delete m.vital;
  delete m.general;
  // Destroys and rebuilds the state in place, so references from comsManager stay usable. The
  // filters are deleted first because the state holds them as raw pointers.
  m.~ComsManagerState();
  new (&m) ComsManagerState;
}
