// Shader assembler on arbitrary text: it either gives a token stream that starts with a
// version token and ends with the end token, or an error text whose first line names the
// fault; it never reads past the text it is given.
#include "platform/d3dx8/D3DX8.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 16 * 1024) return -1;
  // A copy of exactly the input's length: no terminator for the assembler to lean on.
  std::vector<char> text(data, data + size);
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* errors = nullptr;
  const HRESULT result =
      D3DXAssembleShader(text.empty() ? "" : text.data(), static_cast<UINT>(size), 0, nullptr, &code, &errors);
  if (result == D3D_OK) {
    if (code == nullptr || errors != nullptr) __builtin_trap();
    const DWORD bytes = code->GetBufferSize();
    if (bytes < 8 || bytes % 4 != 0) __builtin_trap();
    const auto* tokens = static_cast<const DWORD*>(code->GetBufferPointer());
    const DWORD version = tokens[0] & 0xFFFF0000u;
    if (version != 0xFFFE0000u && version != 0xFFFF0000u) __builtin_trap();
    if (tokens[bytes / 4 - 1] != 0x0000FFFFu) __builtin_trap();
    code->Release();
  } else {
    if (code != nullptr) __builtin_trap();
    if (errors == nullptr) __builtin_trap();
    const char* message = static_cast<const char*>(errors->GetBufferPointer());
    const DWORD length = errors->GetBufferSize();
    if (length == 0 || message[length - 1] != 0 || message[0] == 0) __builtin_trap();
    errors->Release();
  }
  return 0;
}
