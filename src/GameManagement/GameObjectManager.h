#pragma once
// CGameObjectManager: owns the game objects of a level. It keeps the registry of
// resource managers (by id, visited in ascending order) and routes every handle to
// its manager, creates objects by type id or definition name and files them into
// lists by state, deletes them deferred, finds them by instance name or network key,
// lends the landscape its leaf object lists (dynamic and static, grown by blocks as the
// level's leaves need them) and keeps the game cameras.
//
// An object's life: created and filed -> pending activation -> active (or partial,
// script, sleeping) -> queued for deletion -> destroyed by the next update.
//
// The constructor sets the global theObjectManager; the game logic also keeps it.
#include "GameManagement/ObjectDefinition.h"
#include "GameManagement/ObjectManagerInterface.h"
#include "GameManagement/RenderKeyLists.h"
#include "utility/LList.h"
#include "utility/SimpleFifo.h"
#include "utility/SimpleList.h"

#include <cstdarg>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class CResourceManager;
class CTreeInterface;

class CGameObjectManager final : public CObjectManagerInterface, public CNetworkObjectFactory {
 public:
  // The leaf lists come in blocks of this many, as the level's leaves ask for them, up to
  // the largest 16-bit index; index 0 is never handed out.
  static constexpr std::uint32_t LEAF_LIST_BLOCK = 1024;
  static constexpr std::uint32_t MAX_LEAF_LISTS = 65536;
  static constexpr std::uint32_t NAME_TABLE_SIZE = 256;
  static constexpr std::uint32_t MAX_GAME_CAMERAS = 4;
  static constexpr std::uint32_t GAME_CAMERA_TYPE = 0x06000006;
  static constexpr std::uint32_t GAME_INFO_TYPE = 0xFF000000;
  static constexpr std::uint32_t DELETION_RECORD_SIZE = 32768;
  static constexpr std::uint32_t NO_HANDLE = 0xFFFFFFFF;

  CGameObjectManager();
  // Releases nothing of the objects (releaseAllObjects does); deletes every registered manager.
  ~CGameObjectManager();
  CGameObjectManager(const CGameObjectManager&) = delete;
  CGameObjectManager& operator=(const CGameObjectManager&) = delete;

  // --- object-manager interface ---
  bool createObjectOfType(std::uint32_t typeId, std::uint32_t owner, ...) override;
  bool createObjectNamed(const char* name, std::uint32_t owner, ...) override;
  bool createObjectOfTypeFromBlock(std::uint32_t typeId, CBlock* block, std::uint32_t owner) override;
  bool createObjectByName(const char* name, CBlock* block, std::uint32_t owner) override;
  bool createObjectNamedWithHandle(std::uint32_t* outHandle, const char* name, std::uint32_t owner, ...) override;
  bool createObjectOfTypeWithHandle(std::uint32_t* outHandle, std::uint32_t typeId, std::uint32_t owner,
                                    ...) override;
  void queueDelete(CGameObject* object) override;
  bool findHandleByName(const char* name, std::uint32_t* outHandle) override;
  bool resolveNameList(LList* names) override;
  bool getTypeIdByNameInManager(std::uint32_t managerId, const char* name, std::uint32_t* outTypeId) override;
  bool getTypeIdByName(const char* name, std::uint32_t* outTypeId) override;
  bool getNameByTypeId(std::uint32_t& typeId, const char** outName) override;
  bool addDefinitionToManager(std::uint32_t managerId, const char* name, std::uint32_t* outTypeId) override;
  bool instantiateByTypeId(std::uint32_t managerId, std::uint32_t typeId, std::uint32_t* outHandle) override;
  bool instantiateByName(std::uint32_t managerId, const char* name, std::uint32_t* outHandle) override;
  bool instantiateAnyByName(const char* name, std::uint32_t* outHandle) override;
  bool acquireResource(std::uint32_t& handle, CResource** out) override;
  bool releaseResource(std::uint32_t handle) override;
  void update() override;
  void perFrameUpdate() override;
  void renderKeyedObjects() override;
  std::uint32_t getStepLength() override;
  CGameObject* findByNetworkKey(std::uint32_t key) override;
  bool isGameInfoRunning() override;
  bool allocDynamicList(std::uint16_t* outIndex) override;
  LList& getDynamicList(std::uint16_t& index) override;
  void freeDynamicList(std::uint16_t index) override;
  bool allocStaticList(std::uint16_t* outIndex) override;
  LList& getStaticList(std::uint16_t& index) override;
  void freeStaticList(std::uint16_t index) override;
  void addToTree(CGameObject* object) override;
  void queryObjectsNear(CGameObject* object, float radius, CSensesBase* senses) override;
  std::uint32_t getUpdateStepLength() override { return getStepLength(); }
  void updateTreePosition(CGameObject* object) override;
  std::uint32_t GetNumObjects() override;
  CGameObject* getObject(std::uint32_t index) override;
  bool getObjectPosition(std::uint32_t index, Vector3& out) override;
  LList* getActiveObjects() override;
  void addToRenderList(CGameObject* object) override;
  void removeFromRenderList(CGameObject* object) override;
  CGlobal* getProjData() override;

  // --- network creation interface ---
  CNetworkInterface* createEmptyObject(std::uint32_t typeId) override;
  // Found in the sleeping list (or created empty and not yet woken), the object goes
  // back to its update list: active kinds to the pending activations, others to partialObjects.
  CNetworkInterface* findNetworkObject(std::uint32_t networkKey) override;
  // Moves the object with that spawner id out of its update list into sleepingObjects.
  bool acceptsNetworkObject(std::uint32_t networkKey) override;
  // Tears the object down as the update's destruction step does, at once. Searched
  // after the update lists: pending, sleeping and not yet woken objects.
  bool destroyByNetworkKey(std::uint32_t key) override;

  // --- registry ---
  bool registerResourceManager(CResourceManager* manager);
  void initialiseResourceManagers();
  void resetResourceManagers();
  void clearResourceManagers();
  CResourceManager* getResourceManager(std::uint32_t managerId);
  void clearDefinitions(std::uint32_t managerId);
  void reloadDefinitions(std::uint32_t managerId);

  // --- lifecycle ---
  void releaseAllObjects();
  void deleteAllObjectsExcept(const std::uint32_t* exceptionTypes, std::uint32_t count);
  bool addGameCamera(CGameObject* camera);
  void removeGameCamera(CGameObject* camera);
  void renderObjects();
  // Deletions of named objects are recorded from now on, in a fresh 32768-byte record.
  void startDeletionTracking();
  void stopDeletionTracking();

  // --- saved level states ---
  // The saved state's path for a campaign and mission: data\savedstates\cCCmM.pst.
  static std::string savedStatePath(std::uint32_t campaign, std::uint32_t mission);
  // Applies a saved state to the level as built: deletions, wrecks, objects' own states.
  // False when the file is missing or cannot be decompressed.
  bool loadSavedState(std::uint32_t campaign, std::uint32_t mission, bool trackDeletions);
  // Writes the deletions, wrecks and objects' states. The previous file is replaced only
  // when the new one was written and compressed whole; false otherwise.
  bool saveState(std::uint32_t campaign, std::uint32_t mission);
  // Moves every pending activation, in order, to the end of activeObjects.
  void activatePendingObjects();

  // --- instance scripts ---
  // One object per top-level block text, then postLoad of every object. The list is the
  // block-file scanner's (last block first); objects are created in file order. Always true.
  bool createObjectsFromInstanceScript(SimpleList<char*>& blockTexts);

  // The name-table bucket of an instance name.
  static std::uint32_t nameHash(const char* name);
  // Gives an object a new instance name (null or empty: none). A filed object leaves the
  // name table under its old name first; a listed object is filed under the new one.
  void renameObject(CGameObject* object, const char* newName);
  // The name table's first match for a name (null when none): the side index by the name
  // folded to lower case, which answers as the walk of the name's bucket does and also
  // finds objects filed under the name in other letter case.
  CGameObject* findInNameTable(const char* name);
  // The first object queued for deletion under that name (in queueing order), null when none.
  // A queued object has left the name table but stays in its list until the update that
  // releases it, and is found by name until then, whichever list holds it.
  CGameObject* findQueuedByName(const char* name);
  // The walk of the name's own bucket alone, against which the side index is checked.
  CGameObject* walkNameBucket(const char* name);
  // Moving: always moving, or a successful speed query above 0.
  static bool isMoving(CGameObject* object);
  // Free indices among the lists made so far, and the number made (index 0 included).
  std::uint32_t getNumFreeDynamicLists() const { return m_dynamicPool.numFree(); }
  std::uint32_t getNumFreeStaticLists() const { return m_staticPool.numFree(); }
  std::uint32_t getNumDynamicListsMade() const { return m_dynamicPool.size(); }
  std::uint32_t getNumStaticListsMade() const { return m_staticPool.size(); }
  LList& getNameBucket(std::uint32_t bucket) { return m_nameTable[bucket & 0xFF]; }
  CSimpleFifo& getDeletionRecord() { return m_deletionRecord; }
  LList& getPendingActivations() { return m_pendingActivations; }
  LList& getGameCameras() { return m_pGameCameras; }
  LList& getRenderList() { return m_renderList; }
  CRenderKeyLists& getRenderKeyLists() { return m_renderKeyLists; }

  bool m_objectsRunning = true;
  bool m_objectsStep = false;
  bool m_camerasRunning = true;
  bool m_camerasStep = false;

  LList* activeObjects;
  LList* updateLastObjects;
  LList* deletedObjects;
  LList* sleepingObjects;
  LList* partialObjects;
  LList* scriptObjects;
  LList* postCollisionObjects;
  LList* newRenderObjects;

  std::uint32_t m_lastUpdateTime = 0;
  std::uint32_t m_lastPassTime = 0;
  float m_elapsedFrames = 0.0f;
  bool deletionTrackingEnabled = false;

 private:
  struct TRegistryEntry {
    CResourceManager* manager;
    std::deque<TObjectDefinition> definitions;  // names handed out stay where they are
  };

  // The creation steps common to the six creation operations.
  bool createObject(CResourceManager* manager, std::uint32_t typeId, std::uint32_t owner, std::va_list* args,
                    CBlock* block, std::uint32_t* outHandle);
  void fileNewObject(CGameObject* object);
  // The manager whose list holds a definition of that name, in ascending id order.
  bool findDefinitionByName(const char* name, CResourceManager** outManager, std::uint32_t* outTypeId);
  bool createNamed(const char* name, std::uint32_t owner, std::va_list* args, CBlock* block,
                   std::uint32_t* outHandle);
  bool createOfType(std::uint32_t typeId, std::uint32_t owner, std::va_list* args, CBlock* block,
                    std::uint32_t* outHandle);

  // Lists that keep the object's node (d_pActiveNode): append, and take out of the one holding it.
  void appendKeepingNode(LList* list, CGameObject* object);
  void takeOutOfHomeList(CGameObject* object);
  static void appendItem(LList* list, void* item);
  // Removes the first entry equal to item; false when it is not there.
  static bool removeItem(LList* list, void* item);

  void addToNameTable(CGameObject* object);
  void removeFromNameTable(CGameObject* object);
  // The queued objects' names: kept from queueDelete until the object is released.
  void addToQueuedNames(CGameObject* object, const char* name);
  void removeFromQueuedNames(CGameObject* object);
  // The update's destruction of one object: out of its lists, the tree and the render
  // lists, then released through its manager.
  // notifyNode: on the server the node manager is told (not when it asked for the destruction itself).
  void destroyObject(CGameObject* object, bool notifyNode);
  static CGameObject* findInListByNetworkKey(LList* list, std::uint32_t networkKey);
  [[noreturn]] void fatalNetworkError(const char* debugLine);
  CTreeInterface* tree();
  // The step's collision pairs: within each dynamic leaf list and along each object's tree path.
  void runCollisionPairs(CTreeInterface* theTree);
  void testAgainstTree(CTreeInterface* theTree, CGameObject* x, bool xMoving);
  void testAgainstList(LList* list, CGameObject* x, bool xMoving);
  // The step's movement of the active objects and their filing in the tree.
  void moveActiveObjects(CTreeInterface* theTree, std::uint32_t step);
  // Moves by the object's own pass: filed again when it moved or has no leaf.
  void animateAndFile(CGameObject* object, std::uint32_t step);

  std::map<std::uint32_t, TRegistryEntry> m_registry;
  // One kind of leaf list: lists that stay where they are as the pool grows, the free
  // indices (lowest handed out first) and which are handed out.
  class TLeafListPool {
   public:
    explicit TLeafListPool(const char* kind);
    bool alloc(std::uint16_t* outIndex);
    void release(std::uint16_t index);
    // An index out of range asserts and falls back to list 0, which stays empty.
    LList& get(std::uint16_t index);
    std::uint32_t numFree() const { return static_cast<std::uint32_t>(m_free.size()); }
    std::uint32_t size() const { return static_cast<std::uint32_t>(m_lists.size()); }
    // By index: a visit that files an object may grow the pool (the lists stay put).
    template <typename Visit>
    void forEach(Visit visit) {
      for (std::size_t i = 0; i < m_lists.size(); ++i) visit(m_lists[i]);
    }

   private:
    bool grow();
    const char* m_kind;
    std::deque<LList> m_lists;
    std::vector<std::uint16_t> m_free;  // a stack: the back is handed out next
    // Guards against freeing an index twice or one that was never handed out.
    std::vector<bool> m_inUse;
    bool m_reportedFull = false;
  };
  TLeafListPool m_dynamicPool{"dynamic"};
  TLeafListPool m_staticPool{"static"};
  LList m_renderList;
  LList m_pGameCameras;
  LList m_nameTable[NAME_TABLE_SIZE];
  // Beside the buckets, whose hash tells letter case apart while names compare without it:
  // the filed objects by lower-cased name, in filing order, each with its bucket.
  struct TNameEntry {
    CGameObject* object;
    std::uint32_t bucket;
  };
  std::unordered_map<std::string, std::vector<TNameEntry>> m_nameIndex;
  // The name each object was filed under, so that it leaves the table however it was renamed.
  std::unordered_map<CGameObject*, std::string> m_filedNames;
  std::string m_foldedName;  // look-up scratch, kept to spare an allocation per look-up
  // Objects queued for deletion that were filed by name, by lower-cased name in queueing
  // order, and the key of each: a name nobody has is answered by two hash look-ups, not by
  // a walk of every list.
  std::unordered_map<std::string, std::vector<CGameObject*>> m_queuedNames;
  std::unordered_map<CGameObject*, std::string> m_queuedKeys;
  LList m_pendingActivations;
  // Active kinds created empty for the network, waiting for their wake-up.
  LList m_awaitingWake;
  LList m_stateLists[8];
  CRenderKeyLists m_renderKeyLists;
  CSimpleFifo m_deletionRecord;
  // The list whose node an object keeps (d_pActiveNode), so it is always taken out of the right one.
  std::unordered_map<CGameObject*, LList*> m_homeList;
};

extern CGameObjectManager* theObjectManager;

// The game object a handle names in theObjectManager; null with no manager, for an object
// that has gone, or for a resource that is not a game object.
CGameObject* gameObjectOfHandle(std::uint32_t handle);
