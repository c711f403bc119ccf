#pragma once
// The player machine's weapons on the weapon system's test world. Weapons are made by a fake
// creation that names each weapon after its file (or as a case says), gives it one element
// with a set amount of ammunition and records every file it was asked for; a case may make a
// file fail. The machine and re-energising structures are stand-in objects of the object
// manager, found by a landscape that lists them.
#include "WeaponFixture.h"

#include "Fenwold/vadad/AnimalVadad.h"
#include "ai/GenericStaticObject.h"
#include "Fenwold/vadad/weapons/VadadWeaponList.h"
#include "support/TestResourceManager.h"
#include "support/NullTree.h"
#include "support/ScratchDir.h"
#include "weapons/WeaponsCreator.h"
#include "support/BareVadad.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace vadad_weapons_test {

// A landscape whose near-query reports the listed objects within the radius, in list order.
class ListTree : public testing_support::NullTree {
 public:
  void forEachObjectNear(CGameObjectManager*, CGameObject* object, float radius, ObjectNearCallback callback,
                         void* context) override {
    ++queries;
    Vector3 p;
    object->GetCurrentPosition(p);
    for (CGameObject* o : near) {
      Vector3 q;
      o->GetCurrentPosition(q);
      if ((q - p).length() <= radius && !callback(o->getResourceHandle(), 0, Vector3(), context)) return;
    }
  }
  std::vector<CGameObject*> near;
  int queries = 0;
};

// How the fake creation makes the weapon of one file.
struct TFakeWeapon {
  std::string name;  // display name; the file's own name when empty
  std::int32_t magazines = 3;
  std::int32_t shotsPerMagazine = 10;
  bool empty = false;  // no shots and no spare magazines
  bool fails = false;
  std::int32_t iconId = 0;  // UniqueWeaponIconID
  std::string wav;          // WeaponNameWav
  float maxCameraZoom = 0.0f;
};

class VadadWeaponsTest : public weapon_test::WeaponTest {
 protected:
  void SetUp() override {
    WeaponTest::SetUp();
    fakes().clear();
    created().clear();
    refilled().clear();
    machines = new CTestResourceManager(0x02000000, 16, false);
    machines->addKind("AnimalVadad", 2, [](std::uint32_t) -> CResource* { return new AnimalVadad; });
    ASSERT_TRUE(objects->registerResourceManager(machines));
    structures = new CTestResourceManager(CGenericStaticObject::TYPE_ID, 64, false);
    structures->addKind("Generic_Static_Object", 0, [](std::uint32_t) -> CResource* {
      return new CGenericStaticObject;
    });
    ASSERT_TRUE(objects->registerResourceManager(structures));
    getProjData()->setTree(&tree);
  }
  void TearDown() override {
    getProjData()->setTree(nullptr);
    WeaponTest::TearDown();
  }

  static std::map<std::string, TFakeWeapon>& fakes() {
    static std::map<std::string, TFakeWeapon> s;
    return s;
  }
  static std::vector<std::string>& created() {
    static std::vector<std::string> s;
    return s;
  }
  static std::vector<std::string>& refilled() {
    static std::vector<std::string> s;
    return s;
  }

  static WeaponDesc* fakeCreate(const char* fileName, const TWeaponCreation&) {
    created().emplace_back(fileName);
    TFakeWeapon fake;
    if (auto it = fakes().find(fileName); it != fakes().end()) fake = it->second;
    if (fake.fails) return nullptr;
    void* memory = allocateWeaponDesc(sizeof(WeaponDesc));
    if (!memory) return nullptr;
    auto* weapon = new (memory) WeaponDesc;
    weapon->setName(fake.name.empty() ? fileName : fake.name.c_str());
    WeaponElementDef* element = makeElement(fake.magazines, fake.shotsPerMagazine);
    if (fake.empty) {
      element->shotsLeft = 0;
      element->spareMagazines = 0;
    }
    weapon->elements[0] = element;
    weapon->uniqueWeaponIconID = fake.iconId;
    std::snprintf(weapon->weaponNameWav, sizeof(weapon->weaponNameWav), "%s", fake.wav.c_str());
    weapon->maxCameraZoom = fake.maxCameraZoom;
    return weapon;
  }
  static bool fakeRefill(const char* fileName, WeaponDesc* weapon, std::uint32_t) {
    refilled().push_back(std::string(fileName) + "->" + weapon->name);
    return true;
  }
  static TWeaponCreation fakeCreation() {
    TWeaponCreation args;
    args.create = fakeCreate;
    args.refill = fakeRefill;
    return args;
  }

  // The block files of weapon_list_writer.py in the scratch folder; false without Python.
  bool writeListFiles() {
#if defined(QUARNEL_WEAPON_LIST_WRITER)
    const std::string command =
        std::string(QUARNEL_PYTHON3) + " " + QUARNEL_WEAPON_LIST_WRITER + " " + scratch.path();
    return std::system(command.c_str()) == 0;
#else
    return false;
#endif
  }
  std::string file(const std::string& name) const { return scratch.path() + "/" + name; }

  // A machine of a team and move mode, and a structure at a place.
  AnimalVadad* machine(std::int32_t team = 3, std::int32_t moveMode = 0) {
    std::uint32_t handle = 0;
    CResource* resource = nullptr;
    if (!objects->instantiateByTypeId(0x02000000, 0x02000002, &handle) ||
        !objects->acquireResource(handle, &resource))
      return nullptr;
    auto* vadad = dynamic_cast<AnimalVadad*>(resource);
    vadad->d_team = team;
    giveBareBrain(vadad)->setMoveMode(moveMode);
    return vadad;
  }
  CGenericStaticObject* structure(const Vector3& at) {
    std::uint32_t handle = 0;
    CResource* resource = nullptr;
    if (!objects->instantiateByTypeId(CGenericStaticObject::TYPE_ID, CGenericStaticObject::TYPE_ID, &handle) ||
        !objects->acquireResource(handle, &resource))
      return nullptr;
    auto* s = dynamic_cast<CGenericStaticObject*>(resource);
    s->d_transform.position = at;
    tree.near.push_back(s);
    return s;
  }

  CTestResourceManager* machines = nullptr;
  CTestResourceManager* structures = nullptr;
  ListTree tree;
  testing_support::ScratchDir scratch;
};

}  // namespace vadad_weapons_test
