#pragma once
// A user's hold on a shared morph model set: one handler per user, naming the set by its
// file. The flip animations make the kind the device can blend (on the graphics card with
// vertex shaders, else on the processor) and use it through this interface.
//
//   CModelSetHandler* h = new CVertexModelHandler;
//   if (h->init("data\\models\\unit\\walk.rsm", 10)) h->setPosition(2.5f, nullptr, 0);
#include <cstdint>

class CModel;
class CModelInst;
class CVShaderModelSet;
class CVertexModelSet;
struct TCascadedNode;

class CModelSetHandler {
 public:
  CModelSetHandler() = default;
  CModelSetHandler(const CModelSetHandler&) = delete;
  CModelSetHandler& operator=(const CModelSetHandler&) = delete;
  virtual ~CModelSetHandler() = default;

  // Finds or loads the set of file; false (reported) when there is none to be had.
  virtual bool init(const char* modelSetFile, std::uint32_t numModels) = 0;
  // Blends position and draws the set's instance at placement; the draw result, or false
  // when the instance is outside the view.
  virtual std::int32_t render(std::int32_t unused, float position, const TCascadedNode* placement) = 0;
  // Blends position (with another handler: from its set's frame otherFrame to this set's
  // first frame); the set's display instance.
  virtual CModelInst* setPosition(float position, CModelSetHandler* other, std::int32_t otherFrame) = 0;
  virtual CModelInst* getModelInst() = 0;
  virtual CModel* getModel() = 0;
};

class CVShaderModelHandler : public CModelSetHandler {
 public:
  ~CVShaderModelHandler() override { d_pVShaderModelSet = nullptr; }
  bool init(const char* modelSetFile, std::uint32_t numModels) override;
  std::int32_t render(std::int32_t unused, float position, const TCascadedNode* placement) override;
  CModelInst* setPosition(float position, CModelSetHandler* other, std::int32_t otherFrame) override;
  CModelInst* getModelInst() override;
  CModel* getModel() override;

  CVShaderModelSet* d_pVShaderModelSet = nullptr;  // shared, not owned
};

class CVertexModelHandler : public CModelSetHandler {
 public:
  ~CVertexModelHandler() override { d_pVertexModelSet = nullptr; }
  bool init(const char* modelSetFile, std::uint32_t numModels) override;
  std::int32_t render(std::int32_t unused, float position, const TCascadedNode* placement) override;
  CModelInst* setPosition(float position, CModelSetHandler* other, std::int32_t otherFrame) override;
  CModelInst* getModelInst() override;
  CModel* getModel() override;

  CVertexModelSet* d_pVertexModelSet = nullptr;  // shared, not owned
};
