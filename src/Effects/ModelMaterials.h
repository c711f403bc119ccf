#pragma once
// The state-block handles a model's root level-of-detail element draws with, material
// group by material group, each group's choices in order.
#include <cstdint>
#include <vector>

class CModel;

// Empty for a null model, a model without a root element or one whose element draws no
// static mesh.
std::vector<std::uint32_t> ModelMaterialHandles(const CModel* model);
