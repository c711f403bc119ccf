/*
 * Runs d3dx8::assembleShader over the caller's text and copies its outcome into D3DX buffers: the
 * error text on failure, the token stream on success.
 */
#include "platform/d3dx8/D3DX8.h"
#include "platform/d3dx8/ShaderAssembler.h"

#include <cstring>

HRESULT D3DXAssembleShader(const void* source, UINT sourceLength, DWORD, LPD3DXBUFFER* constants,
                           LPD3DXBUFFER* compiledShader, LPD3DXBUFFER* compilationErrors) {
  // Cleared ahead of the checks, so an output the call does not fill reads as null.
  if (constants) *constants = nullptr;
  if (compiledShader) *compiledShader = nullptr;
  if (compilationErrors) *compilationErrors = nullptr;
  if (source == nullptr) return D3DERR_INVALIDCALL;
  const d3dx8::AssemblyResult result = d3dx8::assembleShader(static_cast<const char*>(source), sourceLength);
  if (!result.ok) {
    // One byte more than the text, for the terminating zero that lets the buffer be read as a C
    // string.
    if (compilationErrors &&
        D3DXCreateBuffer(static_cast<DWORD>(result.errors.size() + 1), compilationErrors) == D3D_OK)
      std::memcpy((*compilationErrors)->GetBufferPointer(), result.errors.c_str(), result.errors.size() + 1);
    return D3DXERR_INVALIDDATA;
  }
  if (compiledShader) {
    const DWORD bytes = static_cast<DWORD>(result.tokens.size() * sizeof(DWORD));
    D3DXCreateBuffer(bytes, compiledShader);
    std::memcpy((*compiledShader)->GetBufferPointer(), result.tokens.data(), bytes);
  }
  return D3D_OK;
}
