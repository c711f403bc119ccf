// The level environment's key bindings, its models and the mist (see LevelEnvironment.h).
#include "ai/LevelEnvironment.h"
#include "ai/LevelKeys.h"

#include "MatCore8/MatCore.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/ModelUtil.h"
#include "utility/Assert.h"
#include "utility/Strings.h"
#include "utility/iniManager.h"

#include <cctype>
#include <cstdio>
#include <string>

// Expects an empty record, as both pointers are overwritten. The model is stored before its
// instance is made, so when only the instance fails the result is false but pModel stays set, and
// release must still be called to destroy it.
bool TLevelModel::load(const char* name) {
  pModel = CModelUtil::LoadModel(name);
  ASSERTMSG(pModel, concatStrings("Failed to load level model ", name));
  if (!pModel) return false;
  pModelInst = CreateModelInst(pModel);
  ASSERT(pModelInst);
  return pModelInst != nullptr;
}

// The instance goes first because it refers to the model. Both pointers are nulled afterwards, so
// a second call destroys nothing and returns false, and the record can be loaded again.
bool TLevelModel::release() {
  const bool had = pModel || pModelInst;
  if (pModelInst) DestroyModelInst(pModelInst);
  if (pModel) DestroyModel(pModel, true);
  pModelInst = nullptr;
  pModel = nullptr;
  return had;
}

namespace {

// Drawn as placed by their instance alone: the model's own root carries no transform.
void resetRootTransform(CModel* model) {
  if (!model) return;
  if (CModelElement* root = model->GetRootLodModel(0)) root->local = TCascadedNode{};
}

}  // namespace

// Lowers copies of both strings and searches one for the other, so "Sky_CloudFarRim" holds
// "cloudfarrim". An empty word is found in any text; a null on either side gives false.
bool containsIgnoringCase(const char* text, const char* word) {
  if (!text || !word) return false;
  std::string a(text), b(word);
  // The cast to unsigned char is needed because tolower is undefined for the negative values a
  // plain char can take.
  for (char& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return a.find(b) != std::string::npos;
}

// --- sky ---

void CSky::registerItems(CIniManager* pIniMgr) {
  ASSERT(pIniMgr);
  if (!pIniMgr) return;
  // Only addresses are handed over here. The values arrive when the ini manager loads the level
  // file, so this object has to stay where it is until then.
  LevelKeys keys(pIniMgr, "SKY");
  keys.text("domefile", d_skyDomeFileName);
  keys.text("cloudfile", d_skyCloudFileName);
  keys.text("rimfile", d_skyRimFileName);
  keys.text("cloudmaterial", d_skyCloudMatName);
  keys.text("rimmaterial", d_skyRimMatName);
  keys.real("domeRPM", &d_domeRPM);
  keys.real("cloudRPM", &d_cloudRPM);
  keys.real("cloud0scrollx", &d_cloud0ScrollX);
  keys.real("cloud0scrolly", &d_cloud0ScrollY);
  keys.real("cloud1scrollx", &d_cloud1ScrollX);
  keys.real("cloud1scrolly", &d_cloud1ScrollY);
  keys.real("cloudheight", &d_cloudHeight);
  char key[64];
  // Every slot is bound whether or not the level names it, since the file has not been read yet.
  // For slot 2 the keys are skyobject2, skyobject2zlinked and so on.
  for (std::uint32_t i = 0; i < MAX_SKY_OBJECTS; ++i) {
    TSkyObject& o = d_skyObjects[i];
    std::snprintf(key, sizeof key, "skyobject%u", i);
    keys.text(key, o.name);
    std::snprintf(key, sizeof key, "skyobject%uzlinked", i);
    keys.integer(key, &o.zlinked);
    std::snprintf(key, sizeof key, "skyobject%uafterclouds", i);
    keys.integer(key, &o.afterclouds);
    std::snprintf(key, sizeof key, "skyobject%ucameralinked", i);
    keys.integer(key, &o.cameralinked);
    std::snprintf(key, sizeof key, "skyobject%ulandlinked", i);
    keys.integer(key, &o.landlinked);
    std::snprintf(key, sizeof key, "skyobject%ufoggable", i);
    keys.integer(key, &o.foggable);
  }
}

// Runs after the level file has been read, and on a sky that holds no models: either a fresh one
// or one that free has emptied.
void CSky::load() {
  ASSERT_TEXT(!d_dome.pModel && !d_dome.pModelInst && !d_cloud.pModel && !d_cloud.pModelInst,
              "!d_pSkyDome && !d_pSkyDomeInst && !d_pCloud && !d_pCloudInst");
  ASSERT_TEXT(d_skyDomeFileName[0] != 0 && d_skyCloudFileName[0] != 0,
              "d_skyDomeFileName[0]!=0 && d_skyCloudFileName[0]!=0");
  ASSERT_TEXT(d_numSkyObjects <= static_cast<std::int32_t>(MAX_SKY_OBJECTS), "d_numSkyObjects<=MAX_SKY_OBJECTS");
  if (d_skyDomeFileName[0]) d_dome.load(d_skyDomeFileName);
  if (d_skyCloudFileName[0]) d_cloud.load(d_skyCloudFileName);
  if (d_skyRimFileName[0]) d_rim.load(d_skyRimFileName);

  // The count is rebuilt from the objects that really load, because free compares it with the
  // number it releases.
  d_numSkyObjects = 0;
  d_farRimIndex = -1;
  for (std::uint32_t i = 0; i < MAX_SKY_OBJECTS; ++i) {
    TSkyObject& o = d_skyObjects[i];
    // Gaps in the numbering are allowed. With only skyobject0 and skyobject3 named, the count ends
    // at 2 while the objects stay in slots 0 and 3, so a loop over the objects must cover every
    // slot and not stop at the count.
    if (!o.name[0]) continue;
    if (!o.model.load(o.name)) continue;
    ++d_numSkyObjects;
    // Holds the slot number, not the rank among loaded objects. When several names match, the last
    // one wins; -1 means none did.
    if (containsIgnoringCase(o.name, "cloudfarrim")) d_farRimIndex = static_cast<std::int32_t>(i);
  }

  // The rim is optional, hence the null check. The further sky objects are not in this list and
  // keep their own root transform and flags.
  for (TLevelModel* m : {&d_dome, &d_cloud, &d_rim}) {
    if (!m->pModel) continue;
    m->pModel->flags |= CModel::UNBOUNDED;
    resetRootTransform(m->pModel);
  }

  ASSERT_TEXT(d_skyCloudMatName[0] != 0 && d_skyRimMatName[0] != 0,
              "d_skyCloudMatName[0]!=0 && d_skyRimMatName[0]!=0");
  // The layer handles are looked up within a state block, so each block has to be found before its
  // two layers.
  d_cloudStateBlock = MatCore::FindStateBlock(d_skyCloudMatName);
  d_cloudLayer0 = MatCore::GetMaterialIDHandle(d_cloudStateBlock, "Layer0");
  d_cloudLayer1 = MatCore::GetMaterialIDHandle(d_cloudStateBlock, "Layer1");
  d_rimStateBlock = MatCore::FindStateBlock(d_skyRimMatName);
  d_rimLayer0 = MatCore::GetMaterialIDHandle(d_rimStateBlock, "Layer0");
  d_rimLayer1 = MatCore::GetMaterialIDHandle(d_rimStateBlock, "Layer1");
}

void CSky::free() {
  d_dome.release();
  d_cloud.release();
  d_rim.release();
  std::int32_t num = 0;
  // Goes through all slots rather than the first d_numSkyObjects, since loaded objects may sit
  // after empty ones.
  for (TSkyObject& o : d_skyObjects)
    if (o.model.release()) ++num;
  ASSERT_TEXT(num == d_numSkyObjects, "num==d_numSkyObjects");
  d_numSkyObjects = 0;
  d_farRimIndex = -1;
}

// --- mist ---

CMist::~CMist() { ASSERT_TEXT(d_numModels == 0, "d_numModels==0"); }

void CMist::registerItems(CIniManager* pIniMgr) {
  ASSERT(pIniMgr);
  ASSERT_TEXT(d_mistMatName[0] == 0 && d_numModels == 0, "d_mistMatName[0]==0 && d_numModels==0");
  if (!pIniMgr) return;
  LevelKeys keys(pIniMgr, "MIST");
  keys.text("material", d_mistMatName);
  keys.integer("nummodels", &d_numModels);
  char key[32];
  // All ten slots are bound because nummodels is itself still unread at this point. It is written
  // straight into d_numModels, so the count is unchecked until load limits it.
  for (std::uint32_t i = 0; i < MAX_MIST_MODELS; ++i) {
    std::snprintf(key, sizeof key, "model%u", i);
    keys.text(key, d_models[i].name);
    std::snprintf(key, sizeof key, "xpos%u", i);
    keys.real(key, &d_models[i].x);
    std::snprintf(key, sizeof key, "ypos%u", i);
    keys.real(key, &d_models[i].y);
    std::snprintf(key, sizeof key, "zpos%u", i);
    keys.real(key, &d_models[i].z);
  }
}

void CMist::load() {
  // Ten records are all there are: a larger count would read past them.
  if (d_numModels > static_cast<std::int32_t>(MAX_MIST_MODELS)) {
    ASSERTMSG(0, "Mist nummodels above 10, only ten read");
    d_numModels = MAX_MIST_MODELS;
  }
  // Together with the check above this keeps the count within 0 to 10: a level asking for 12 gets
  // 10, one asking for -3 gets 0.
  if (d_numModels < 0) d_numModels = 0;
  for (std::int32_t i = 0; i < d_numModels; ++i) {
    TMistModel& m = d_models[i];
    ASSERT_TEXT(!m.model.pModel && !m.model.pModelInst, "!d_models[i].pModel && !d_models[i].pModelInst");
    ASSERT_TEXT(m.name[0] != 0, "d_models[i].name[0]!=0");
    // A slot that is unnamed or fails to load still counts in d_numModels, unlike in the sky, so
    // code walking the models has to test the pointers of each.
    if (!m.name[0] || !m.model.load(m.name)) continue;
    resetRootTransform(m.model.pModel);
    // The position goes on the instance, and with the root transform reset above nothing in the
    // model shifts it.
    m.model.pModelInst->transform.translation.set(m.x, m.y, m.z);
  }
  ASSERT_TEXT(d_mistMatName[0] != 0, "d_mistMatName[0]!=0");
  d_stateBlock = MatCore::FindStateBlock(d_mistMatName);
  d_layer0 = MatCore::GetMaterialIDHandle(d_stateBlock, "Layer0");
  d_layer1 = MatCore::GetMaterialIDHandle(d_stateBlock, "Layer1");
}

void CMist::free() {
  // Releases all ten slots whatever the count says; an empty record is left alone. The count then
  // returns to zero, which the destructor checks.
  for (TMistModel& m : d_models) m.model.release();
  d_numModels = 0;
}

// --- trees ---

void TTreeSettings::registerItems(CIniManager* pIniMgr) {
  ASSERT(pIniMgr);
  if (!pIniMgr) return;
  // Binds this object's own fields, so it must outlive the reading of the level file. Their
  // initial values are set before binding.
  LevelKeys keys(pIniMgr, "TREES");
  keys.text("sourcefile", sourcefile);
  keys.text("destinationfile", destinationfile);
  keys.text("shadowfile", shadowfile);
  keys.text("shadowonlyfile", shadowonlyfile);
  keys.text("scriptfile", scriptfile);
  keys.text("scriptfilehi", scriptfilehi);
  keys.real("minintensity", &minintensity);
  keys.real("colourvariation", &colourvariation);
  keys.real("collisionsizefudge", &collisionsizefudge);
  keys.integer("normalstate", &normalstate);
  keys.integer("trunkstate", &trunkstate);
  keys.integer("shotoncestate", &shotoncestate);
  keys.integer("shottwicestate", &shottwicestate);
  keys.integer("burntstate", &burntstate);
  keys.integer("burnttrunkstate", &burnttrunkstate);
  keys.real("scale", &scale);
  keys.real("rippleamplitude", &rippleamplitude);
  keys.real("ripplesinfactor", &ripplesinfactor);
  keys.real("ripplecosfactor", &ripplecosfactor);
  keys.real("ripplespeedfactor", &ripplespeedfactor);
  keys.real("ripplephasefactor", &ripplephasefactor);
}
