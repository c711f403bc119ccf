#pragma once
// The model manager: creates and destroys models, instances, elements and element
// extension records, keeps each kind in its own list so that the scene's shut-down frees
// what callers left, and numbers every object of the four kinds with one running id.
#include <cstdint>

class CModel;
class CModelElement;
class CModelInst;
struct TElementExtension;

CModel* CreateModel();
// With destroyElements, every level's tree goes too. False when the model is not listed.
bool DestroyModel(CModel* pModel, bool destroyElements);
CModelInst* CreateModelInst(CModel* pModel);
bool DestroyModelInst(CModelInst* pCMI);
CModelElement* CreateModelElement();
// With recursive, the first child's and following siblings' subtrees and the extension
// record go first. Releases the mesh object and the extension chunks.
bool DestroyModelElement(CModelElement* pCME, bool recursive);
TElementExtension* CreateElementExtension();
bool DestroyElementExtension(TElementExtension* pExtension);

namespace ModelManager {
bool Init();
// Instances, then models (without elements), then elements one by one, then extension records.
void Shutdown();

std::uint32_t GetNumModels();
std::uint32_t GetNumInstances();
std::uint32_t GetNumElements();
std::uint32_t GetNumExtensions();
// The id the next creation attempt takes.
std::uint32_t PeekNextId();
// Observation for tests: the next `count` creation attempts fail as if out of memory.
void FailNextCreations(std::uint32_t count);
}  // namespace ModelManager

// Everything destroyed and the counter back to 0, without reports: for test fixtures.
void resetModelManager();
