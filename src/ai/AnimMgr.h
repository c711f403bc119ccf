#pragma once
// The level's animation groups and the reader of the animation scripts that make them. Each
// animated unit type names a script: an ini file whose ANIMATION block says which kind of
// group the type uses ("animtype" 0 boned, 1 flip) and lists its animations by number
// ("script%i", "script%iid", "tweentime%i"). The reader asks the manager for a group of that
// kind and hands it every listed animation.
//
//   CAnimMgr animMgr;
//   CAnimScriptReader reader(&animMgr);
//   CObjAnimGroup* group = nullptr;
//   if (!reader.loadAnimGroup("data\\anims\\infantry.txt", &group)) { /* no room for another */ }
#include "animation/ScriptReader.h"

#include <cstdint>

class CBonedAnimGroup;
class CFlipAnimGroup;
class CObjAnimGroup;

class CAnimMgrInterface {
 public:
  virtual ~CAnimMgrInterface() = default;
  virtual CObjAnimGroup* createAnimGroup(std::int32_t animType) = 0;
  virtual void update() = 0;
};

class CAnimMgr : public CAnimMgrInterface {
 public:
  static constexpr std::uint32_t MAX_GROUPS = 20;  // of each kind

  CAnimMgr() = default;
  ~CAnimMgr() override;
  CAnimMgr(const CAnimMgr&) = delete;
  CAnimMgr& operator=(const CAnimMgr&) = delete;

  // A new group of the kind (0 boned, 1 flip), owned here; null when 20 exist or the kind is unknown.
  CObjAnimGroup* createAnimGroup(std::int32_t animType) override;
  void update() override {}

  CFlipAnimGroup* d_pFlipAnimGroup[MAX_GROUPS] = {};
  std::uint32_t d_numFlipAnimSets = 0;
  CBonedAnimGroup* d_pBonedAnimGroup[MAX_GROUPS] = {};
  std::uint32_t d_numBonedAnimSets = 0;
};

class CAnimScriptReader final : public CScriptReader {
 public:
  static constexpr std::int32_t MAX_ENTRIES = 51;

  explicit CAnimScriptReader(CAnimMgrInterface* pAnimMgr);

  void attach(CIniManager* iniManager) override;
  // Counts the used entries; two with one id stop the program.
  void finish() override;

  // Reads scriptFile and makes its group. Without listed animations (or without the file)
  // the group is null and the result true; false when the manager has no room.
  bool loadAnimGroup(const char* scriptFile, CObjAnimGroup** group);

  struct TEntry {
    std::uint8_t used = 0;
    std::int32_t id = 0;
    char script[512] = {};
    char tweenTime[512] = {};
  };

  CAnimMgrInterface* d_pAnimMgr;
  std::int32_t d_animType = 0;
  std::uint32_t d_numAnims = 0;
  TEntry d_entries[MAX_ENTRIES];
};
