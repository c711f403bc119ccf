// Draw throughput of the Direct3D 8 substitute on the GL back end against the same
// triangles drawn by plain GL calls with one program, in one run: many small textured
// draws, then a few large ones. Prints draws/s, triangles/s and the ratio of each pair,
// in wall time and in the process's processor time (Mesa's software renderer draws on
// threads of its own, whose work the processor time counts whether or not they wait for a
// core; the wall time then spreads with the machine's load).
#include "platform/d3d8/D3D8.h"
#include "platform/d3d8gl/GlContext.h"
#include "platform/d3d8gl/GlSystem.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// The field order is what kFvf promises Direct3D: four floats of position and rhw (16 bytes), a
// 4-byte colour, then two texture floats, 28 bytes in total. The plain GL side repeats the offsets
// 16 and 20 by hand, so a change here must reach both.
struct Vertex {
  float x, y, z, rhw;
  DWORD colour;
  float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr UINT kSize = 512;

// trianglesPerDraw has to be even: makeVertices builds whole quads, so a count of 3 would yield 6
// vertices while each draw asks for 9.
struct Workload {
  const char* name;
  int drawsPerFrame;
  int trianglesPerDraw;
  int frames;
  bool alternateTextures;  // every draw binds the other of two textures
};

// A strip-free list of triangles per draw: a grid of quads over a square of `extent` pixels.
std::vector<Vertex> makeVertices(const Workload& w) {
  std::vector<Vertex> v;
  const int quads = w.trianglesPerDraw / 2;
  // Finds the smallest square grid that holds the quads: 1 quad gives side 1, 10000 quads give
  // side 100.
  int side = 1;
  while (side * side < quads) ++side;
  for (int d = 0; d < w.drawsPerFrame; ++d) {
    const float extent = w.trianglesPerDraw > 100 ? 480.0f : 8.0f;
    // The modulus keeps the whole grid inside the 512-pixel target: small draws start below 504,
    // large ones below 32, so large draw 3 starts at x = 39 % 32 = 7.
    const float ox = static_cast<float>((d * 13) % static_cast<int>(kSize - extent));
    const float oy = static_cast<float>((d * 7) % static_cast<int>(kSize - extent));
    const float step = extent / static_cast<float>(side);
    for (int q = 0; q < quads; ++q) {
      const float x0 = ox + static_cast<float>(q % side) * step, y0 = oy + static_cast<float>(q / side) * step;
      const float x1 = x0 + step, y1 = y0 + step;
      const Vertex a{x0, y0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, b{x1, y0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
          c{x0, y1, 0.5f, 1, 0xFFFFFFFF, 0, 1}, e{x1, y1, 0.5f, 1, 0xFFFFFFFF, 1, 1};
      // Both triangles share the edge b-c and wind the same way, clockwise on a screen with y
      // down, so Direct3D's default culling keeps them.
      v.insert(v.end(), {a, b, c, b, e, c});
    }
  }
  return v;
}

// Processor time summed over the threads of the process, so it can advance faster than the wall
// clock.
double processSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A stretch of work timed both ways.
struct Times {
  // The huge starting values let the first measured round win the std::min in main.
  double wall = 1e30, processor = 1e30;
};

// Timing starts when the object is constructed, through the member initialisers. stop() only reads
// the clocks, so it doesn't reset anything.
class Stopwatch {
 public:
  Times stop() const {
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count(),
            processSeconds() - processor_};
  }

 private:
  std::chrono::steady_clock::time_point wall_ = std::chrono::steady_clock::now();
  double processor_ = processSeconds();
};

// Buffers and textures are made anew on each call, but outside the timed stretch, so only the
// drawing of w.frames frames is measured.
Times throughSubstitute(IDirect3DDevice8* device, const Workload& w, const std::vector<Vertex>& vertices) {
  IDirect3DVertexBuffer8* vb = nullptr;
  device->CreateVertexBuffer(static_cast<UINT>(vertices.size() * sizeof(Vertex)), D3DUSAGE_WRITEONLY, kFvf,
                             D3DPOOL_MANAGED, &vb);
  BYTE* p = nullptr;
  // Offset 0 with size 0 locks the whole buffer.
  vb->Lock(0, 0, &p, 0);
  std::memcpy(p, vertices.data(), vertices.size() * sizeof(Vertex));
  vb->Unlock();
  IDirect3DTexture8* textures[2] = {};
  for (IDirect3DTexture8*& texture : textures) {
    device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
    D3DLOCKED_RECT r;
    texture->LockRect(0, &r, nullptr, 0);
    // A checkerboard of 8-texel squares: (8, 0) has bit 3 set in x ^ y and is orange, (8, 8) has
    // it clear and is blue. Rows are stepped in bytes because Pitch is a byte count.
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        reinterpret_cast<DWORD*>(static_cast<BYTE*>(r.pBits) + y * r.Pitch)[x] = ((x ^ y) & 8) ? 0xFFFF8040 : 0xFF4080FF;
    texture->UnlockRect(0);
  }
  IDirect3DTexture8* texture = textures[0];
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetTexture(0, texture);
  device->SetStreamSource(0, vb, sizeof(Vertex));
  // In Direct3D 8 a vertex format code passed here selects the fixed-function pipeline.
  device->SetVertexShader(kFvf);
  const UINT verticesPerDraw = static_cast<UINT>(w.trianglesPerDraw * 3);
  auto frame = [&]() {
    device->BeginScene();
    for (int d = 0; d < w.drawsPerFrame; ++d) {
      // With an even number of draws a frame ends on texture 1 and the next begins on texture 0,
      // so the change holds across frames too.
      if (w.alternateTextures) device->SetTexture(0, textures[d & 1]);
      device->DrawPrimitive(D3DPT_TRIANGLELIST, static_cast<UINT>(d) * verticesPerDraw,
                            static_cast<UINT>(w.trianglesPerDraw));
    }
    device->EndScene();
  };
  frame();  // programs compiled, copies uploaded
  // Waits for the warm-up frame to finish, or its remaining work would fall into the measured
  // time.
  glFinish();
  const Stopwatch watch;
  for (int f = 0; f < w.frames; ++f) frame();
  // GL may only have queued the draws; without this wait the watch would measure submission rather
  // than drawing.
  glFinish();
  const Times t = watch.stop();
  // The device holds references to what is bound, so unbinding first lets the Release calls below
  // free the objects.
  device->SetTexture(0, nullptr);
  device->SetStreamSource(0, nullptr, 0);
  textures[0]->Release();
  textures[1]->Release();
  vb->Release();
  return t;
}

// Maps pixels to clip space: x = 0 gives -1, 256 gives 0 and 512 gives 1. rhw is ignored, being 1
// in these vertices. The locations 0, 4 and 6 must match the attribute calls in throughPlainGl.
const char* const kPlainVertex = R"(#version 330 core
layout(location = 0) in vec4 aPosition;
layout(location = 4) in vec4 aDiffuse;
layout(location = 6) in vec2 aTex;
uniform vec2 uSize;
out vec4 vColour;
out vec2 vTex;
void main() {
  gl_Position = vec4(aPosition.xy / uSize * 2.0 - 1.0, aPosition.z, 1.0);
  vColour = aDiffuse;
  vTex = aTex;
}
)";
const char* const kPlainPixel = R"(#version 330 core
uniform sampler2D uTexture;
in vec4 vColour;
in vec2 vTex;
out vec4 colour;
void main() { colour = texture(uTexture, vTex) * vColour; }
)";

// Draws the same vertices into a 512x512 texture of its own, with the same warm-up, waits and
// timed frame count as throughSubstitute, so the two times can be divided.
Times throughPlainGl(const Workload& w, const std::vector<Vertex>& vertices) {
  GLuint fbo, target, vao, vbo, texture;
  glGenTextures(1, &target);
  glBindTexture(GL_TEXTURE_2D, target);
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGB8, kSize, kSize);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
  glViewport(0, 0, kSize, kSize);
  std::string error;
  const GLuint vs = d3d8gl::ProgramCache::compile(GL_VERTEX_SHADER, kPlainVertex, &error);
  const GLuint fs = d3d8gl::ProgramCache::compile(GL_FRAGMENT_SHADER, kPlainPixel, &error);
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glUseProgram(program);
  glUniform2f(glGetUniformLocation(program, "uSize"), kSize, kSize);
  std::vector<std::uint32_t> texels(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) texels[y * 64 + x] = ((x ^ y) & 8) ? 0xFFFF8040 : 0xFF4080FF;
  glActiveTexture(GL_TEXTURE0);
  GLuint other;
  for (GLuint* name : {&other, &texture}) {
    glGenTextures(1, name);
    glBindTexture(GL_TEXTURE_2D, *name);
    // The default minifying filter expects mipmaps; limiting the texture to level 0 makes it
    // complete with its single image.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // GL_BGRA bytes match 0xAARRGGBB words on a little-endian machine.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
  }
  const GLuint names[2] = {texture, other};
  // A sampler object left on unit 0 would override the textures' own parameters.
  glBindSampler(0, 0);
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
  glEnableVertexAttribArray(4);
  // GL_BGRA as the size reorders the Direct3D colour's bytes, and GL_TRUE scales them to 0..1.
  glVertexAttribPointer(4, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(16));
  glEnableVertexAttribArray(6);
  glVertexAttribPointer(6, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(20));
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  const GLsizei verticesPerDraw = w.trianglesPerDraw * 3;
  auto frame = [&]() {
    for (int d = 0; d < w.drawsPerFrame; ++d) {
      if (w.alternateTextures) glBindTexture(GL_TEXTURE_2D, names[d & 1]);
      glDrawArrays(GL_TRIANGLES, d * verticesPerDraw, verticesPerDraw);
    }
  };
  frame();
  glFinish();
  const Stopwatch watch;
  for (int f = 0; f < w.frames; ++f) frame();
  glFinish();
  const Times t = watch.stop();
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
  glDeleteProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  glDeleteTextures(1, &texture);
  glDeleteTextures(1, &other);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &target);
  return t;
}

}  // namespace

int main() {
  std::string whyNot;
  d3d8gl::GlPlatform* platform = d3d8gl::offscreenPlatform(&whyNot);
  if (platform == nullptr) {
    std::fprintf(stderr, "no OpenGL context: %s\n", whyNot.c_str());
    return 1;
  }
  std::printf("%s\n", platform->describe().c_str());
  d3d8gl::GlSystem system(*platform);
  // Installed before Direct3DCreate8 so that the device below is made on this back end.
  d3d8::installSystemBackEnd(&system);
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = p.BackBufferHeight = kSize;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = TRUE;
  IDirect3DDevice8* device = nullptr;
  if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device) != D3D_OK) {
    std::fprintf(stderr, "CreateDevice failed\n");
    return 1;
  }
  const Workload workloads[] = {
      {"small (2 triangles of 8x8 pixels per draw)", 2000, 2, 40, false},
      {"small, a texture change before every draw", 2000, 2, 40, true},
      {"large (20000 triangles over 480x480 pixels per draw)", 4, 20000, 20, false}};
  int status = 0;
  for (const Workload& w : workloads) {
    const std::vector<Vertex> vertices = makeVertices(w);
    // Best of three, alternating, so that a busy moment of the machine hits both sides alike.
    Times substitute, plain;
    // The counters run on over the device's life, so the differences are taken over three rounds
    // and divided by 3. They include the warm-up: 41 frames of 2000 draws make 82000 draws per
    // run.
    const int bindingsBefore = system.lastDevice()->bindingsMade();
    const int comparedBefore = system.lastDevice()->statesCompared();
    for (int round = 0; round < 3; ++round) {
      const Times s = throughSubstitute(device, w, vertices);
      const Times p = throughPlainGl(w, vertices);
      // Wall and processor minimums are kept separately and may come from different rounds.
      substitute = {std::min(substitute.wall, s.wall), std::min(substitute.processor, s.processor)};
      plain = {std::min(plain.wall, p.wall), std::min(plain.processor, p.processor)};
    }
    const double draws = static_cast<double>(w.drawsPerFrame) * w.frames;
    const double triangles = draws * w.trianglesPerDraw;
    std::printf("%s\n", w.name);
    std::printf("  substitute: %10.0f draws/s %12.0f triangles/s\n", draws / substitute.wall,
                triangles / substitute.wall);
    std::printf("  plain GL:   %10.0f draws/s %12.0f triangles/s\n", draws / plain.wall, triangles / plain.wall);
    // Both sides do equal work, so the time ratio inverts into a speed ratio: 2 s plain against 4
    // s substitute prints 0.50.
    std::printf("  ratio substitute / plain GL: %.2f (draws that rebound state, per run: %d; that compared it: %d)\n",
                plain.wall / substitute.wall, (system.lastDevice()->bindingsMade() - bindingsBefore) / 3,
                (system.lastDevice()->statesCompared() - comparedBefore) / 3);
    std::printf("  processor-time ratio substitute / plain GL: %.2f\n", plain.processor / substitute.processor);
  }
  device->Release();
  d3d->Release();
  // The back end is a local object, so its pointer is withdrawn before main returns and destroys
  // it.
  d3d8::installSystemBackEnd(nullptr);
  return status;
}
