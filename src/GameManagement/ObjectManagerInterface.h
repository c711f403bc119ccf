#pragma once
// The object manager as the rest of the game sees it: the object-manager interface
// (creation, lookup, resources, update and the leaf lists lent to the landscape) and
// the network creation interface the node manager calls. A trailing ellipsis is handed
// to the new object's initialise as a pointer to the argument list; "owner" is the handle
// stored as the new object's d_ownerHandle.
#include <cstdint>

class CBlock;
class CGameObject;
class CGlobal;
class CNetworkInterface;
class CResource;
class CSensesBase;
class LList;
struct Vector3;

class CObjectManagerInterface {
 public:
  virtual bool createObjectOfType(std::uint32_t typeId, std::uint32_t owner, ...) = 0;
  virtual bool createObjectNamed(const char* name, std::uint32_t owner, ...) = 0;
  virtual bool createObjectOfTypeFromBlock(std::uint32_t typeId, CBlock* block, std::uint32_t owner) = 0;
  virtual bool createObjectByName(const char* name, CBlock* block, std::uint32_t owner) = 0;
  // The handle is 0xFFFFFFFF first and receives the new object's handle.
  virtual bool createObjectNamedWithHandle(std::uint32_t* outHandle, const char* name, std::uint32_t owner, ...) = 0;
  virtual bool createObjectOfTypeWithHandle(std::uint32_t* outHandle, std::uint32_t typeId, std::uint32_t owner,
                                            ...) = 0;
  virtual void queueDelete(CGameObject* object) = 0;
  virtual bool findHandleByName(const char* name, std::uint32_t* outHandle) = 0;
  // A list of heap strings (new[]) becomes a list of handles; every string is freed.
  virtual bool resolveNameList(LList* names) = 0;
  virtual bool getTypeIdByNameInManager(std::uint32_t managerId, const char* name, std::uint32_t* outTypeId) = 0;
  virtual bool getTypeIdByName(const char* name, std::uint32_t* outTypeId) = 0;
  virtual bool getNameByTypeId(std::uint32_t& typeId, const char** outName) = 0;
  virtual bool addDefinitionToManager(std::uint32_t managerId, const char* name, std::uint32_t* outTypeId) = 0;
  virtual bool instantiateByTypeId(std::uint32_t managerId, std::uint32_t typeId, std::uint32_t* outHandle) = 0;
  virtual bool instantiateByName(std::uint32_t managerId, const char* name, std::uint32_t* outHandle) = 0;
  virtual bool instantiateAnyByName(const char* name, std::uint32_t* outHandle) = 0;
  virtual bool acquireResource(std::uint32_t& handle, CResource** out) = 0;
  virtual bool releaseResource(std::uint32_t handle) = 0;
  virtual void update() = 0;
  virtual void perFrameUpdate() = 0;
  virtual void renderKeyedObjects() = 0;
  virtual std::uint32_t getStepLength() = 0;
  virtual CGameObject* findByNetworkKey(std::uint32_t key) = 0;
  virtual bool isGameInfoRunning() = 0;
  virtual bool allocDynamicList(std::uint16_t* outIndex) = 0;
  virtual LList& getDynamicList(std::uint16_t& index) = 0;
  virtual void freeDynamicList(std::uint16_t index) = 0;
  virtual bool allocStaticList(std::uint16_t* outIndex) = 0;
  virtual LList& getStaticList(std::uint16_t& index) = 0;
  virtual void freeStaticList(std::uint16_t index) = 0;
  virtual void addToTree(CGameObject* object) = 0;
  virtual void queryObjectsNear(CGameObject* object, float radius, CSensesBase* senses) = 0;
  virtual std::uint32_t getUpdateStepLength() = 0;
  virtual void updateTreePosition(CGameObject* object) = 0;
  virtual std::uint32_t GetNumObjects() = 0;
  virtual CGameObject* getObject(std::uint32_t index) = 0;
  virtual bool getObjectPosition(std::uint32_t index, Vector3& out) = 0;
  virtual LList* getActiveObjects() = 0;
  virtual void addToRenderList(CGameObject* object) = 0;
  virtual void removeFromRenderList(CGameObject* object) = 0;
  virtual CGlobal* getProjData() = 0;

 protected:
  ~CObjectManagerInterface() = default;
};

class CNetworkObjectFactory {
 public:
  // A create message arrived: an empty object of the type, ready for the message.
  virtual CNetworkInterface* createEmptyObject(std::uint32_t typeId) = 0;
  // The object with that network key (object id x 65536 + spawner id), for a wake-up
  // message; null when none. Spawner ids are serials per creating node, so they alone
  // can name two objects.
  virtual CNetworkInterface* findNetworkObject(std::uint32_t networkKey) = 0;
  // A sleep message put the object with that network key to sleep: true once it is filed.
  virtual bool acceptsNetworkObject(std::uint32_t networkKey) = 0;
  virtual bool destroyByNetworkKey(std::uint32_t key) = 0;

 protected:
  ~CNetworkObjectFactory() = default;
};
