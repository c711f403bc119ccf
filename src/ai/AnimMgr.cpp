// The animation manager's groups and the animation-script reader.
#include "ai/AnimMgr.h"

#include "ai/AnimStop.h"
#include "ai/FlipAnim.h"
#include "animation/BonedAnim.h"
#include "utility/Assert.h"
#include "utility/iniManager.h"

#include <cstdio>
#include <cstring>
#include <string>

// The manager owns its groups, so pointers handed out by createAnimGroup() or loadAnimGroup() die
// with it. Slots fill from 0 without gaps, which lets the counts bound both loops.
CAnimMgr::~CAnimMgr() {
  for (std::uint32_t i = 0; i < d_numFlipAnimSets; ++i) {
    ASSERT_TEXT(d_pFlipAnimGroup[i], "d_pFlipAnimGroup[i]");
    delete d_pFlipAnimGroup[i];
    d_pFlipAnimGroup[i] = nullptr;
  }
  for (std::uint32_t i = 0; i < d_numBonedAnimSets; ++i) {
    ASSERT_TEXT(d_pBonedAnimGroup[i], "d_pBonedAnimGroup[i]");
    delete d_pBonedAnimGroup[i];
    d_pBonedAnimGroup[i] = nullptr;
  }
}

CObjAnimGroup* CAnimMgr::createAnimGroup(std::int32_t animType) {
  if (animType == 0 && d_numBonedAnimSets < MAX_GROUPS) {
    d_pBonedAnimGroup[d_numBonedAnimSets] = new CBonedAnimGroup;
    // Returns the new slot and then counts it: the first group sits in slot 0 and leaves the count
    // at 1. The two kinds fill separate arrays, so one being full does not block the other.
    return d_pBonedAnimGroup[d_numBonedAnimSets++];
  }
  if (animType == 1 && d_numFlipAnimSets < MAX_GROUPS) {
    d_pFlipAnimGroup[d_numFlipAnimSets] = new CFlipAnimGroup;
    return d_pFlipAnimGroup[d_numFlipAnimSets++];
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Script reader

CAnimScriptReader::CAnimScriptReader(CAnimMgrInterface* pAnimMgr) : d_pAnimMgr(pAnimMgr) {
  ASSERT_TEXT(d_pAnimMgr, "d_pAnimMgr");
}

// Binds each key to the reader's own fields, so the entries must stay in place while the script is
// read. Tween times are kept as text and passed on unparsed to addAnimation().
void CAnimScriptReader::attach(CIniManager* iniManager) {
  ASSERT_TEXT(iniManager, "pIniMgr");
  if (!iniManager) return;
  const char* block = "ANIMATION";
  if (!iniManager->registerItem(block, "animtype", &d_animType, INITYPE_INT)) ASSERT_TEXT(false, "0");
  for (std::int32_t i = 0; i < MAX_ENTRIES; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "script%iid", i);
    if (!iniManager->registerItem(block, key, &d_entries[i].id, INITYPE_INT)) ASSERT_TEXT(false, "0");
    std::snprintf(key, sizeof key, "script%i", i);
    if (!iniManager->registerItem(block, key, d_entries[i].script, INITYPE_STRING)) ASSERT_TEXT(false, "0");
    std::snprintf(key, sizeof key, "tweentime%i", i);
    if (!iniManager->registerItem(block, key, d_entries[i].tweenTime, INITYPE_STRING)) ASSERT_TEXT(false, "0");
  }
}

void CAnimScriptReader::finish() {
  d_numAnims = 0;
  for (TEntry& entry : d_entries) {
    // The script name alone decides use; an id or tween time without one is ignored.
    entry.used = entry.script[0] != '\0';
    if (entry.used) ++d_numAnims;
  }
  for (std::int32_t i = 0; i < MAX_ENTRIES; ++i) {
    // Unused entries must be skipped, since their ids default to 0 and would otherwise clash with
    // each other.
    if (!d_entries[i].used) continue;
    // Starting at i + 1 compares each pair once. Id 7 on script2 and script5 stops the program
    // with both numbers in the message.
    for (std::int32_t j = i + 1; j < MAX_ENTRIES; ++j) {
      if (!d_entries[j].used || d_entries[j].id != d_entries[i].id) continue;
      char text[96];
      std::snprintf(text, sizeof text, "Animation script lists id %d twice (script%d and script%d)", d_entries[i].id,
                    i, j);
      anim::animStop(text);
    }
  }
}

bool CAnimScriptReader::loadAnimGroup(const char* scriptFile, CObjAnimGroup** group) {
  ASSERT_TEXT(d_pAnimMgr, "d_pAnimMgr");
  if (group) *group = nullptr;
  // One reader serves many scripts, so the last script's type, count and entries are cleared;
  // otherwise its leftover animations would join the next group.
  d_animType = 0;
  d_numAnims = 0;
  for (TEntry& entry : d_entries) entry = TEntry{};
  const bool named = scriptFile && std::strlen(scriptFile) < FLIP_NAME_LIMIT;
  ASSERT_TEXT(named, "l<256");
  if (!named) return true;  // a name the game cannot hold names no script: the type has no group
  // The scope lasts until the function returns, so a stop raised inside addAnimation() also names
  // this script.
  const anim::FileScope reading(scriptFile);  // its tween lists and ids are named with it
  if (!CScriptReader::readScript(this, scriptFile)) {
    const std::string text = std::string("couldn't load script file <") + scriptFile + ">";
    assertFailedMsg(text.c_str(), "0", __FILE__, __LINE__);
  }
  // Leaving before createAnimGroup() keeps an empty script from using up one of the limited group
  // slots.
  if (d_numAnims == 0) return true;
  if (!d_pAnimMgr) return false;
  CObjAnimGroup* made = d_pAnimMgr->createAnimGroup(d_animType);
  if (group) *group = made;
  if (!made) {
    const std::string text = std::string(scriptFile) + ": [ANIMATION] animtype " + std::to_string(d_animType) +
                             ": no animation group of this type (0 boned, 1 flip) can be made";
    assertFailedMsg(text.c_str(), "0", __FILE__, __LINE__);
    return false;
  }
  // The file is read a second time because the group that holds d_staticPhysical exists only after
  // the first pass has given its type.
  CScriptReader::readScript(&made->d_staticPhysical, scriptFile);

  char folder[FLIP_NAME_LIMIT];
  flipFolderOf(scriptFile, folder, sizeof folder);
  for (const TEntry& entry : d_entries) {
    if (!entry.used) continue;
    const auto slot = static_cast<int>(&entry - d_entries);
    char name[FLIP_NAME_LIMIT];
    // A name containing "models" or "Models" is taken as a complete path; any other is joined to
    // the script's folder.
    if (std::strstr(entry.script, "models") || std::strstr(entry.script, "Models")) {
      const std::size_t length = std::strlen(entry.script);
      // A length equal to the buffer size is refused too, as the terminating zero would not fit.
      if (length >= sizeof name) {
        ASSERT_TEXT(false, "s<256");
        continue;
      }
      std::memcpy(name, entry.script, length + 1);
    } else if (!flipJoinPath(folder, entry.script, name, sizeof name)) {
      ASSERT_TEXT(false, "s<256");
      continue;  // refused rather than cut to another file's name
    }
    // A failed animation is reported and the rest still load, so the result stays true and the
    // group may lack some listed ids.
    if (!made->addAnimation(name, entry.id, entry.tweenTime)) {
      const std::string text = std::string(scriptFile) + ": [ANIMATION] script" + std::to_string(slot) + " " + name +
                               ": the animation does not load";
      assertFailedMsg(text.c_str(), "0", __FILE__, __LINE__);
    }
  }
  return true;
}
