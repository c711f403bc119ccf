#include "platform/d3d8gl/ShaderTranslator.h"

namespace d3d8gl {

TranslatedShader translateVertexShader(const DWORD*, std::size_t, const DWORD*, std::size_t) {
  TranslatedShader t;
  t.error = "not yet";
  return t;
}

TranslatedShader translatePixelShader(const DWORD*, std::size_t) {
  TranslatedShader t;
  t.error = "not yet";
  return t;
}

}  // namespace d3d8gl
