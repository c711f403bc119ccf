#pragma once
// The shader assembler behind D3DXAssembleShader: vs.1.0/vs.1.1 and ps.1.0-ps.1.4 text
// into the Direct3D 8 token stream.
#include <cstdint>
#include <string>
#include <vector>

namespace d3dx8 {

struct AssemblyResult {
  bool ok = false;
  std::vector<std::uint32_t> tokens;
  std::string errors;  // first line names the fault: "(line): error: text"
};

AssemblyResult assembleShader(const char* text, std::size_t length);

}  // namespace d3dx8
