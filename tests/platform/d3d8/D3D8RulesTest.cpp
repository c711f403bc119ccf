/*
 * Exercises the validation rules of the Direct3D 8 device on the headless back end: a test makes
 * calls through the public interface, then looks at the returned code and at what reached the back
 * end. The fixture supplies the device and backEnd, which gives access to recorded draws, pixels
 * and present parameters. Faults and the desktop mode are set through d3d8::headless(). Refused
 * calls matter as much as accepted ones, because they must leave neither a binding nor a recorded
 * draw behind. Resources are released by the tests, and a bound resource stays alive after its
 * last Release until the device lets it go.
 */
#include "D3D8TestDevice.h"

#include "platform/d3d8/D3D8Formats.h"

#include <cstring>
#include <type_traits>
#include <vector>

namespace d3_d8_rules_test {

using testing_support::HeadlessDeviceTest;
using testing_support::windowedParams;

namespace {

// Matches D3DFVF_XYZ: three floats, 12 bytes. The buffer sizes and strides in the tests below are
// multiples of this size.
struct Vertex {
  float x, y, z;
};

// The size is given in vertices, so 10 vertices make a 120-byte buffer. The caller owns the
// returned reference. A failed creation is reported as a test failure and the helper still
// returns, so the test goes on.
IDirect3DVertexBuffer8* makeVB(IDirect3DDevice8* device, UINT vertices, D3DPOOL pool = D3DPOOL_MANAGED,
                               DWORD usage = 0) {
  IDirect3DVertexBuffer8* vb = nullptr;
  EXPECT_EQ(device->CreateVertexBuffer(vertices * sizeof(Vertex), usage, D3DFVF_XYZ, pool, &vb), D3D_OK);
  return vb;
}

// Makes a managed 16-bit index buffer and copies the list into it. The buffer is unlocked before
// it is returned, because a draw from a locked buffer is refused.
IDirect3DIndexBuffer8* makeIB(IDirect3DDevice8* device, const std::vector<WORD>& indices) {
  IDirect3DIndexBuffer8* ib = nullptr;
  EXPECT_EQ(device->CreateIndexBuffer(static_cast<UINT>(indices.size() * 2), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib),
            D3D_OK);
  BYTE* data = nullptr;
  // Offset 0 with size 0 locks the whole buffer.
  EXPECT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
  std::memcpy(data, indices.data(), indices.size() * 2);
  EXPECT_EQ(ib->Unlock(), D3D_OK);
  return ib;
}

// Resources some other implementation made: the device must refuse them, not read them.
template <class Interface>
struct ForeignResource : Interface {
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The count is fixed at 1 and Release frees nothing, because the tests keep these objects on the
  // stack.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetDevice(IDirect3DDevice8**) override { return D3DERR_INVALIDCALL; }
  DWORD SetPriority(DWORD) override { return 0; }
  DWORD GetPriority() override { return 0; }
  void PreLoad() override {}
};

// Reports the genuine resource type for its interface, so the device cannot tell it from its own
// buffers by asking GetType. Lock and GetDesc fail, which leaves no way to reach any data through
// it.
template <class Interface, class Desc>
struct ForeignBuffer final : ForeignResource<Interface> {
  D3DRESOURCETYPE GetType() override {
    return std::is_same_v<Interface, IDirect3DVertexBuffer8> ? D3DRTYPE_VERTEXBUFFER : D3DRTYPE_INDEXBUFFER;
  }
  HRESULT Lock(UINT, UINT, BYTE**, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT Unlock() override { return D3DERR_INVALIDCALL; }
  HRESULT GetDesc(Desc*) override { return D3DERR_INVALIDCALL; }
};

// Claims to be an ordinary one-level texture. Its level, lock and surface calls fail, so the
// device has to recognise the object as foreign rather than use what it returns.
struct ForeignTexture final : ForeignResource<IDirect3DTexture8> {
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD SetLOD(DWORD) override { return 0; }
  DWORD GetLOD() override { return 0; }
  DWORD GetLevelCount() override { return 1; }
  HRESULT GetLevelDesc(UINT, D3DSURFACE_DESC*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetSurfaceLevel(UINT, IDirect3DSurface8**) override { return D3DERR_INVALIDCALL; }
  HRESULT LockRect(UINT, D3DLOCKED_RECT*, const RECT*, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT UnlockRect(UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT AddDirtyRect(const RECT*) override { return D3DERR_INVALIDCALL; }
};

}  // namespace

// The error code alone is not enough: the getters afterwards show that a refused object was not
// stored in the texture stage or the stream.
TEST_F(HeadlessDeviceTest, BuffersAndTexturesOfAnotherMakerAreRefused) {
  ForeignBuffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC> vertices;
  ForeignBuffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC> indices;
  ForeignTexture texture;
  EXPECT_EQ(device->SetStreamSource(0, &vertices, sizeof(Vertex)), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetIndices(&indices, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetTexture(0, &texture), D3DERR_INVALIDCALL);
  IDirect3DBaseTexture8* boundTexture = nullptr;
  ASSERT_EQ(device->GetTexture(0, &boundTexture), D3D_OK);
  EXPECT_EQ(boundTexture, nullptr);
  IDirect3DVertexBuffer8* bound = nullptr;
  UINT stride = 0;
  ASSERT_EQ(device->GetStreamSource(0, &bound, &stride), D3D_OK);
  EXPECT_EQ(bound, nullptr);
  // One of ours after the refusals still binds.
  IDirect3DVertexBuffer8* vb = makeVB(device, 3);
  EXPECT_EQ(device->SetStreamSource(0, vb, sizeof(Vertex)), D3D_OK);
  // Unbinding first means the Release that follows drops the last hold on the buffer.
  device->SetStreamSource(0, nullptr, 0);
  vb->Release();
}

// A lock range is valid while offset + size stays within the 120 bytes. Locks do not nest, and an
// Unlock needs a matching Lock.
TEST_F(HeadlessDeviceTest, BufferLocksRefuseRangesPastTheEnd) {
  IDirect3DVertexBuffer8* vb = makeVB(device, 10);  // 120 bytes
  BYTE* data = nullptr;
  // 100 + 20 = 120 just fits and 100 + 21 does not. Offset 120 with size 0 is accepted as the
  // exact end, while 121 is already past it. In the last case 0xFFFFFFF0 + 0x20 wraps to 0x10 in
  // 32 bits, so the range must be refused although the wrapped sum looks small.
  struct Case {
    UINT offset, size;
    HRESULT expected;
  } cases[] = {
      {0, 120, D3D_OK}, {0, 0, D3D_OK},  {100, 20, D3D_OK},  {120, 0, D3D_OK},
      {100, 21, D3DERR_INVALIDCALL},     {121, 0, D3DERR_INVALIDCALL}, {0xFFFFFFF0u, 0x20, D3DERR_INVALIDCALL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << "+" << c.size);
    EXPECT_EQ(vb->Lock(c.offset, c.size, &data, 0), c.expected);
    // Only a successful lock is undone, since an Unlock without a lock is itself an error.
    if (c.expected == D3D_OK) {
      EXPECT_EQ(vb->Unlock(), D3D_OK);
    }
  }
  EXPECT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
  EXPECT_EQ(vb->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL) << "a second lock";
  EXPECT_EQ(vb->Unlock(), D3D_OK);
  EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL) << "unlock of an unlocked buffer";
  vb->Release();
}

TEST_F(HeadlessDeviceTest, TextureLocksCheckLevelRectangleAndPool) {
  IDirect3DTexture8* tex = nullptr;
  ASSERT_EQ(device->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  // Asking for 0 levels gives the full chain: 64, 32, 16, 8, 4, 2 and 1 make 7 levels, numbered 0
  // to 6.
  EXPECT_EQ(tex->GetLevelCount(), 7u);
  D3DLOCKED_RECT lr{};
  // The right and bottom edges are exclusive. The second rectangle ends at 65 on a texture 64
  // wide, and the third has equal left and right edges, so it covers nothing.
  RECT inside{8, 8, 16, 16}, outside{60, 0, 65, 4}, empty{4, 4, 4, 8};
  EXPECT_EQ(tex->LockRect(0, &lr, &inside, 0), D3D_OK);
  // The pitch is that of the whole level, at least 64 * 4 = 256 bytes, even though the locked
  // rectangle is 8 pixels wide.
  EXPECT_GE(lr.Pitch, 64 * 4);
  EXPECT_EQ(tex->UnlockRect(0), D3D_OK);
  EXPECT_EQ(tex->LockRect(0, &lr, &outside, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(tex->LockRect(0, &lr, &empty, 0), D3DERR_INVALIDCALL);
  // Level 7 is one past the last level. The next check unlocks level 1, which exists but was not
  // locked.
  EXPECT_EQ(tex->LockRect(7, &lr, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(tex->UnlockRect(1), D3DERR_INVALIDCALL);
  tex->Release();

  // Compressed levels lock on block boundaries.
  ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &tex), D3D_OK);
  // DXT1 stores blocks of 4 x 4 pixels. The first rectangle starts at x = 2 and ends at 6, cutting
  // through two blocks, while the second covers exactly one.
  RECT unaligned{2, 0, 6, 4}, aligned{4, 4, 8, 8};
  EXPECT_EQ(tex->LockRect(0, &lr, &unaligned, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(tex->LockRect(0, &lr, &aligned, 0), D3D_OK);
  EXPECT_EQ(lr.Pitch, 32);  // four blocks of 8 bytes
  EXPECT_EQ(tex->UnlockRect(0), D3D_OK);
  tex->Release();

  // A default-pool texture that is not dynamic cannot be locked.
  ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &tex), D3D_OK);
  EXPECT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);
  tex->Release();
}

// The refused calls break one rule at a time: a size above the adapter's limit, a width of 100
// that is not a power of two, a format the adapter does not offer, and 8 levels where 64 x 64 has
// 7. The output pointer must stay null through all of them.
TEST_F(HeadlessDeviceTest, CreationChecksTheAdapter) {
  IDirect3DTexture8* tex = nullptr;
  EXPECT_EQ(device->CreateTexture(4096, 4096, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreateTexture(100, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreateTexture(64, 64, 1, 0, D3DFMT_DXT2, D3DPOOL_MANAGED, &tex), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreateTexture(64, 64, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3DERR_INVALIDCALL);
  EXPECT_EQ(tex, nullptr);
  // The screenshot surface: a large system-memory texture.
  EXPECT_EQ(device->CreateTexture(2048, 2048, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &tex), D3D_OK);
  tex->Release();
  IDirect3DIndexBuffer8* ib = nullptr;
  // An index buffer takes an index format; a colour format is refused.
  EXPECT_EQ(device->CreateIndexBuffer(64, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &ib), D3DERR_INVALIDCALL);
  IDirect3DVertexBuffer8* vb = nullptr;
  // 8 bytes cannot hold one XYZ vertex of 12 bytes. The next call is large enough, with 120 bytes,
  // but asks for dynamic usage in the managed pool, a combination that is refused.
  EXPECT_EQ(device->CreateVertexBuffer(8, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &vb), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreateVertexBuffer(120, D3DUSAGE_DYNAMIC, D3DFVF_XYZ, D3DPOOL_MANAGED, &vb), D3DERR_INVALIDCALL);
}

// Default-pool resources must be released before a Reset, and managed ones may stay. The first
// Reset fails because of the dynamic buffer; the managed texture is alive during both.
TEST_F(HeadlessDeviceTest, ResetFailsWhileDefaultPoolResourcesLive) {
  IDirect3DVertexBuffer8* dynamicVB = makeVB(device, 30, D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY);
  IDirect3DTexture8* managed = nullptr;
  ASSERT_EQ(device->CreateTexture(32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
  D3DPRESENT_PARAMETERS p = windowedParams();
  EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);

  // A released buffer that is still bound does not block it.
  ASSERT_EQ(device->SetStreamSource(0, dynamicVB, sizeof(Vertex)), D3D_OK);
  dynamicVB->Release();
  // After the Release the binding alone keeps the buffer alive. Reset removes the bindings, so the
  // buffer goes away and the call succeeds.
  EXPECT_EQ(device->Reset(&p), D3D_OK);
  IDirect3DVertexBuffer8* bound = nullptr;
  UINT stride = 0;
  ASSERT_EQ(device->GetStreamSource(0, &bound, &stride), D3D_OK);
  EXPECT_EQ(bound, nullptr) << "Reset unbinds";
  managed->Release();  // managed resources survive a reset
}

// The unreleased default-pool buffer makes Reset fail, and that failure alone puts the device into
// the not-reset state. The state ends only with a Reset that succeeds.
TEST_F(HeadlessDeviceTest, AFailedResetLeavesTheDeviceLostUntilAResetSucceeds) {
  IDirect3DVertexBuffer8* kept = makeVB(device, 30, D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY);
  IDirect3DVertexBuffer8* vb = makeVB(device, 3);
  D3DPRESENT_PARAMETERS p = windowedParams();
  EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);

  // Lost, whatever the hardware says: no present, no picture, and the check asks for a Reset.
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  // Shader, stream and scene are set up properly, so the draw below would be recorded on a working
  // device. On a lost one Clear and DrawPrimitive still return D3D_OK, but the back end sees
  // neither.
  device->SetVertexShader(D3DFVF_XYZ);
  device->SetStreamSource(0, vb, sizeof(Vertex));
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  EXPECT_TRUE(backEnd->draws().empty());
  EXPECT_EQ(backEnd->clearCount(), 0);
  device->SetStreamSource(0, nullptr, 0);

  // Another failing Reset (a bad format) keeps it so; a good one ends it.
  kept->Release();
  // With the default-pool buffer released, the format is the one remaining reason for this Reset
  // to fail.
  p.BackBufferFormat = D3DFMT_R5G6B5;
  EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // Starts again from fresh parameters, because p still carries the bad format.
  p = windowedParams();
  EXPECT_EQ(device->Reset(&p), D3D_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  vb->Release();
}

// Both the display mode query and the format check in Reset must read the adapter's current
// desktop, not a copy taken when the device was created. A windowed back buffer has to match the
// desktop format, so parameters that were good before the change are refused after it.
TEST_F(HeadlessDeviceTest, ResetAndTheDisplayModeFollowTheDesktopAsItIsNow) {
  // The desktop changed to 16 bits after the device was made.
  d3d8::headless().adapters[0].desktop = {1280, 1024, 60, D3DFMT_R5G6B5};
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(device->GetDisplayMode(&mode), D3D_OK);
  EXPECT_EQ(mode.Format, D3DFMT_R5G6B5);
  EXPECT_EQ(mode.Width, 1280u);
  D3DPRESENT_PARAMETERS p = windowedParams();
  EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL) << "the old desktop format";
  p.BackBufferFormat = D3DFMT_R5G6B5;
  p.AutoDepthStencilFormat = D3DFMT_D16;
  EXPECT_EQ(device->Reset(&p), D3D_OK);
  // Confirms that the accepted parameters were passed on to the back end.
  EXPECT_EQ(backEnd->params().BackBufferFormat, D3DFMT_R5G6B5);
}

// Windowed and full-screen parameters are held to different rules: the desktop format in a window,
// a listed display mode on the full screen.
TEST_F(HeadlessDeviceTest, ResetChecksPresentParameters) {
  D3DPRESENT_PARAMETERS p = windowedParams();
  p.BackBufferFormat = D3DFMT_R5G6B5;  // not the desktop format
  EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
  p = windowedParams();
  p.Windowed = FALSE;
  p.BackBufferWidth = 700;  // no such mode
  EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
  // p is still set to full screen from the step above, so replacing 700 by the listed mode 800 x
  // 600 is what makes it acceptable.
  p.BackBufferWidth = 800;
  p.BackBufferHeight = 600;
  p.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  EXPECT_EQ(device->Reset(&p), D3D_OK);
  EXPECT_EQ(backEnd->width(), 800u);
}

// Scenes do not nest, and Present is refused while one is open. A refused second BeginScene leaves
// the first scene open, so one EndScene closes it.
TEST_F(HeadlessDeviceTest, SceneNestingIsChecked) {
  EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->EndScene(), D3D_OK);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

  IDirect3DVertexBuffer8* vb = makeVB(device, 3);
  // Shader and stream are valid, which leaves the missing scene as the reason for the refusal.
  device->SetVertexShader(D3DFVF_XYZ);
  device->SetStreamSource(0, vb, sizeof(Vertex));
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL) << "outside a scene";
  device->SetStreamSource(0, nullptr, 0);
  vb->Release();
}

// A draw must fit the bound buffers in full. The accepted cases sit exactly on the limit and their
// refused neighbours go just past it. The back end must end up with the accepted draws and no
// others.
TEST_F(HeadlessDeviceTest, DrawsStayInsideBoundBuffers) {
  IDirect3DVertexBuffer8* vb = makeVB(device, 6);
  IDirect3DIndexBuffer8* ib = makeIB(device, {0, 1, 2, 2, 1, 3});
  ASSERT_EQ(device->SetVertexShader(D3DFVF_XYZ), D3D_OK);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL) << "no stream bound";
  ASSERT_EQ(device->SetStreamSource(0, vb, sizeof(Vertex)), D3D_OK);
  // Two list triangles need 6 vertices, exactly what the buffer holds. Starting at vertex 1 they
  // would need 1 + 6 = 7.
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 2), D3DERR_INVALIDCALL);
  // A strip of n triangles uses n + 2 vertices. From vertex 2, two triangles reach 2 + 4 = 6 and
  // fit; three reach 2 + 5 = 7 and do not.
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 2, 2), D3D_OK);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 2, 3), D3DERR_INVALIDCALL);

  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL) << "no indices";
  ASSERT_EQ(device->SetIndices(ib, 0), D3D_OK);
  // The arguments after the type are lowest vertex, vertex count, first index and triangle count.
  // Here vertices 0 to 3 are declared and all 6 indices are used. From index 3 the same two
  // triangles would need 3 + 6 = 9 indices.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 3, 2), D3DERR_INVALIDCALL) << "indices past end";
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 2), D3DERR_INVALIDCALL) << "index 3 not in 0..2";
  // The second triangle holds indices 2, 1 and 3, which lie in the declared range 1 to 3.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 3, 3, 1), D3D_OK);
  // The base vertex is added to the declared range, so 3 + 0 + 4 = 7 goes past the 6 vertices
  // although the indices themselves are unchanged.
  ASSERT_EQ(device->SetIndices(ib, 3), D3D_OK);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL) << "base + 4 > 6";

  // A bound buffer that is locked cannot be drawn from.
  ASSERT_EQ(device->SetIndices(ib, 0), D3D_OK);
  BYTE* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
  vb->Unlock();
  ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL);
  ib->Unlock();
  EXPECT_EQ(device->EndScene(), D3D_OK);

  // The four accepted draws are the list, the strip and two indexed ones. Refused draws leave no
  // record, so the last entry is the indexed draw that began at index 3.
  ASSERT_EQ(backEnd->draws().size(), 4u);
  const d3d8::RecordedDraw& last = backEnd->draws().back();
  EXPECT_EQ(last.call.kind, d3d8::DrawKind::IndexedPrimitive);
  EXPECT_EQ(last.call.startIndex, 3u);
  EXPECT_EQ(last.state.vertexShader, D3DFVF_XYZ);
  EXPECT_EQ(last.state.streams[0].buffer, vb);

  device->SetStreamSource(0, nullptr, 0);
  device->SetIndices(nullptr, 0);
  vb->Release();
  ib->Release();
}

// A draw from user memory clears the stream 0 binding. The buffer bound before it is no longer
// there for the next DrawPrimitive, which fails as if no stream had been set.
TEST_F(HeadlessDeviceTest, UserPointerDrawsLeaveStreamZeroUnbound) {
  IDirect3DVertexBuffer8* vb = makeVB(device, 3);
  device->SetVertexShader(D3DFVF_XYZ);
  device->SetStreamSource(0, vb, sizeof(Vertex));
  Vertex tri[3]{};
  device->BeginScene();
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 1, tri, sizeof(Vertex)), D3D_OK);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
  device->EndScene();
  // No unbinding is needed before this, because the user-pointer draw already removed the buffer
  // from the stream.
  vb->Release();
}

// A record holds a snapshot of the device state at the time of the draw, so tests can examine
// textures, render states and constants after the device has moved on.
TEST_F(HeadlessDeviceTest, RecordedDrawsCarryTheirState) {
  IDirect3DTexture8* tex = nullptr;
  ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  device->SetTexture(1, tex);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  const float c[4] = {1, 2, 3, 4};
  // The adapter offers 96 constant registers, so 95 is the last. Writing two from there would
  // reach 96, and that call is refused.
  device->SetVertexShaderConstant(95, c, 1);
  EXPECT_EQ(device->SetVertexShaderConstant(95, c, 2), D3DERR_INVALIDCALL);
  device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  struct {
    float x, y, z, w;
    DWORD c;
  } quad[4]{};
  device->BeginScene();
  // Four floats and one DWORD make the stride of 20 bytes. Two strip triangles use the four
  // vertices of the quad.
  device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, 20);
  device->EndScene();
  // Changed after the draw on purpose: the record must still show blending enabled.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  ASSERT_EQ(backEnd->draws().size(), 1u);
  const d3d8::DeviceState& s = backEnd->draws()[0].state;
  EXPECT_EQ(s.renderStates[D3DRS_ALPHABLENDENABLE], 1u);
  EXPECT_EQ(s.stageStates[1][D3DTSS_COLOROP], D3DTOP_MODULATE);
  EXPECT_EQ(s.textures[1], tex);
  EXPECT_EQ(s.vertexConstants[95][3], 4.0f);
  EXPECT_EQ(backEnd->draws()[0].call.userStride, 20u);
  tex->Release();  // still bound: lives until the device lets it go
}

// Each record's call points at its own copy of the state, however many draws came after it
// and after the oldest were dropped.
TEST_F(HeadlessDeviceTest, RecordsKeepTheirOwnStateAcrossManyDraws) {
  struct {
    float x, y, z, w;
    DWORD c;
  } tri[3]{};
  device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  device->BeginScene();
  // Going 100 past the capacity forces the oldest 100 records out, so the record at position i
  // must hold the factor 100 + i.
  const std::size_t total = d3d8::HeadlessDevice::MAX_RECORDED_DRAWS + 100;
  for (std::size_t i = 0; i < total; ++i) {
    // Gives the state of each draw a different value, which lets the loop below tell which draw a
    // record belongs to.
    device->SetRenderState(D3DRS_TEXTUREFACTOR, static_cast<DWORD>(i));
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, 20);
  }
  device->EndScene();
  // A reference rather than a copy: it is used again after clearRecords and must then show the
  // emptied and refilled list.
  const auto& draws = backEnd->draws();
  ASSERT_EQ(draws.size(), d3d8::HeadlessDevice::MAX_RECORDED_DRAWS);
  for (std::size_t i = 0; i < draws.size(); ++i) {
    // The call holds a pointer to a state. It must point into its own record, otherwise it would
    // refer to another draw's state once records are dropped or moved.
    ASSERT_EQ(draws[i].call.state, &draws[i].state) << "record " << i;
    ASSERT_EQ(draws[i].call.state->renderStates[D3DRS_TEXTUREFACTOR], 100 + i) << "record " << i;
  }
  // Copying has to redirect the pointer as well, so that the copy does not refer to the state of
  // the record it came from.
  const d3d8::RecordedDraw copy = draws.back();
  EXPECT_EQ(copy.call.state, &copy.state);

  // Cleared after wrapping round, the records start again from the newest draw.
  backEnd->clearRecords();
  EXPECT_TRUE(draws.empty());
  device->BeginScene();
  // New values from 7000 upward cannot be confused with those of the first run.
  for (DWORD i = 0; i < 3; ++i) {
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 7000 + i);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, 20);
  }
  device->EndScene();
  // Copies through the iterators, which checks that iteration covers the three new records in
  // drawing order after the wrap.
  const std::vector<d3d8::RecordedDraw> again(draws.begin(), draws.end());
  ASSERT_EQ(again.size(), 3u);
  for (DWORD i = 0; i < 3; ++i) EXPECT_EQ(again[i].state.renderStates[D3DRS_TEXTUREFACTOR], 7000 + i);
  EXPECT_EQ(&draws.front(), &*draws.begin());
  EXPECT_EQ(draws.back().state.renderStates[D3DRS_TEXTUREFACTOR], 7002u);
}

// SetVertexShader takes either an FVF code or a shader handle in the same DWORD. Handles carry the
// D3DFVF_RESERVED0 bit, which FVF codes leave clear, so the two cannot be mixed up.
TEST_F(HeadlessDeviceTest, ShaderHandlesNeverLookLikeFVFCodes) {
  const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
  const DWORD vs[] = {D3DVS_VERSION(1, 1), 0x00000001, 0x800f0000, 0x90e40000, 0x0000FFFF};  // mov oPos, v0
  DWORD h1 = 0, h2 = 0;
  ASSERT_EQ(device->CreateVertexShader(decl, vs, &h1, 0), D3D_OK);
  // A declaration without a shader program is allowed: it feeds the fixed-function pipeline and
  // gets a handle of its own.
  ASSERT_EQ(device->CreateVertexShader(decl, nullptr, &h2, 0), D3D_OK);
  EXPECT_NE(h1, h2);
  EXPECT_EQ(h1 & D3DFVF_RESERVED0, D3DFVF_RESERVED0);
  EXPECT_EQ(h2 & D3DFVF_RESERVED0, D3DFVF_RESERVED0);
  EXPECT_EQ(device->SetVertexShader(h1), D3D_OK);
  // The offset is even, so the low bit stays set and the value is still looked up as a handle, not
  // taken for an FVF code.
  EXPECT_EQ(device->SetVertexShader(h1 + 2 * 100), D3DERR_INVALIDCALL) << "an unknown handle";
  EXPECT_EQ(device->DeleteVertexShader(h1), D3D_OK);
  // A deleted handle becomes unknown again and cannot be selected.
  EXPECT_EQ(device->SetVertexShader(h1), D3DERR_INVALIDCALL);

  const DWORD vs20[] = {0xFFFE0200, 0x0000FFFF};
  EXPECT_EQ(device->CreateVertexShader(decl, vs20, &h1, 0), D3DERR_INVALIDCALL);
  const DWORD ps14[] = {D3DPS_VERSION(1, 4), 0x0000FFFF};
  const DWORD ps20[] = {D3DPS_VERSION(2, 0), 0x0000FFFF};
  DWORD p = 0;
  // Version 1.4 is what the headless adapter reports for pixel shaders, so 1.4 is accepted and 2.0
  // refused. Pixel shader handles have the low bit set too.
  EXPECT_EQ(device->CreatePixelShader(ps14, &p), D3D_OK);
  EXPECT_EQ(p & 1, 1u);
  EXPECT_EQ(device->CreatePixelShader(ps20, &p), D3DERR_INVALIDCALL);
}

// Separates the references a program holds from those the device keeps for its bindings. The
// values returned by Release count the first kind, so a bound resource can reach 0 and still
// exist.
TEST_F(HeadlessDeviceTest, ReferenceCountsReachZeroAtShutDown) {
  IDirect3DTexture8* tex = nullptr;
  ASSERT_EQ(device->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  IDirect3DSurface8* level = nullptr;
  ASSERT_EQ(tex->GetSurfaceLevel(1, &level), D3D_OK);
  // One reference from creation, one through the level surface and this one make 3. The bindings
  // made further down do not change the count.
  EXPECT_EQ(tex->AddRef(), 3u) << "the level surface holds its texture";
  EXPECT_EQ(tex->Release(), 2u);
  IDirect3DVertexBuffer8* vb = makeVB(device, 3, D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC);
  IDirect3DIndexBuffer8* ib = makeIB(device, {0, 1, 2});
  device->SetTexture(0, tex);
  device->SetStreamSource(0, vb, sizeof(Vertex));
  device->SetIndices(ib, 0);

  // Releasing the surface gives back its hold on the texture, and the returned 1 is the texture's
  // own remaining reference.
  EXPECT_EQ(level->Release(), 1u);
  EXPECT_EQ(tex->Release(), 0u);
  EXPECT_EQ(vb->Release(), 0u);
  EXPECT_EQ(ib->Release(), 0u);
  // Released but bound: alive for the device, but no longer holding it.
  EXPECT_EQ(d3d8::liveObjectCount(), 5);
  EXPECT_EQ(device->Release(), 0u);
  // The device is gone, so the fixture's pointer must not be used or released after this.
  device = nullptr;
  EXPECT_EQ(d3d8::liveObjectCount(), 1) << "only the interface is left";
}

// An unbound resource held by the program keeps a reference to its device: one for the creator,
// one for the buffer and the AddRef itself make 3.
TEST_F(HeadlessDeviceTest, ResourcesHoldTheirDevice) {
  IDirect3DVertexBuffer8* vb = makeVB(device, 3);
  EXPECT_EQ(device->AddRef(), 3u);
  EXPECT_EQ(device->Release(), 2u);
  IDirect3DDevice8* owner = nullptr;
  ASSERT_EQ(vb->GetDevice(&owner), D3D_OK);
  EXPECT_EQ(owner, device);
  // GetDevice hands out a counted reference, which has to be given back.
  owner->Release();
  vb->Release();
}

// Follows a colour from Clear through the back buffer and Present to the front buffer, and then
// out through GetFrontBuffer. A pixel that was not cleared reads 0.
TEST_F(HeadlessDeviceTest, ClearFillsPresentCopiesFrontBufferReads) {
  // Covers x from 100 to 299 and y from 50 to 149; the pixel checks below sit on both sides of
  // those edges.
  D3DVIEWPORT8 vp{100, 50, 200, 100, 0.0f, 1.0f};
  ASSERT_EQ(device->SetViewport(&vp), D3D_OK);
  // 600 + 100 = 700 runs past the right edge of the back buffer. The refused viewport must leave
  // the earlier one in force for the Clear that follows.
  D3DVIEWPORT8 tooBig{600, 0, 100, 100, 0.0f, 1.0f};
  EXPECT_EQ(device->SetViewport(&tooBig), D3DERR_INVALIDCALL);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF102030, 0.5f, 7),
            D3D_OK);
  EXPECT_EQ(backEnd->backPixel(100, 50), 0xFF102030u);
  EXPECT_EQ(backEnd->backPixel(299, 149), 0xFF102030u);
  EXPECT_EQ(backEnd->backPixel(99, 50), 0u);
  EXPECT_EQ(backEnd->backPixel(300, 149), 0u);
  EXPECT_EQ(backEnd->depth(150, 60), 0.5f);
  EXPECT_EQ(backEnd->stencil(150, 60), 7);
  // Rectangles are cut to the viewport.
  D3DRECT r{0, 0, 120, 60};
  ASSERT_EQ(device->Clear(1, &r, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
  // Cut to the viewport, the rectangle covers x 100 to 119 and y 50 to 59. Pixel (90, 40) lies
  // inside the rectangle but outside the viewport, so it stays 0.
  EXPECT_EQ(backEnd->backPixel(119, 59), 0xFFFFFFFFu);
  EXPECT_EQ(backEnd->backPixel(90, 40), 0u);
  // A count of 1 needs a rectangle; a null pointer goes with a count of 0.
  EXPECT_EQ(device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);

  // Clear reaches the back buffer alone, so the front stays empty until Present.
  EXPECT_EQ(backEnd->frontPixel(100, 50), 0u);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(backEnd->frontPixel(100, 50), 0xFFFFFFFFu);

  // Windowed, the front buffer is the whole desktop (1024 x 768).
  IDirect3DTexture8* shot = nullptr;
  ASSERT_EQ(device->CreateTexture(2048, 2048, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &shot), D3D_OK);
  IDirect3DSurface8* surface = nullptr;
  ASSERT_EQ(shot->GetSurfaceLevel(0, &surface), D3D_OK);
  ASSERT_EQ(device->GetFrontBuffer(surface), D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(surface->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Rows are stepped in bytes by the pitch, since a 2048-wide surface has longer rows than the
  // 1024-wide desktop copied into it.
  auto pixel = [&](int x, int y) {
    return reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(lr.pBits) + y * lr.Pitch)[x];
  };
  // This pixel is in the viewport but outside the white rectangle, so it keeps the colour of the
  // first clear. Pixel (700, 700) belongs to the desktop outside the presented picture and reads
  // as opaque black.
  EXPECT_EQ(pixel(150, 75), 0xFF102030u);
  EXPECT_EQ(pixel(700, 700), 0xFF000000u);
  surface->UnlockRect();
  IDirect3DSurface8* small = nullptr;
  ASSERT_EQ(device->CreateImageSurface(640, 480, D3DFMT_A8R8G8B8, &small), D3D_OK);
  EXPECT_EQ(device->GetFrontBuffer(small), D3DERR_INVALIDCALL) << "smaller than the desktop";
  small->Release();
  surface->Release();
  shot->Release();
}

// D16 has no stencil bits, so a Clear that names the stencil fails as a whole, even though its
// depth part would be valid alone.
TEST_F(HeadlessDeviceTest, ClearOfStencilNeedsAStencilFormat) {
  D3DPRESENT_PARAMETERS p = windowedParams();
  p.AutoDepthStencilFormat = D3DFMT_D16;
  ASSERT_EQ(device->Reset(&p), D3D_OK);
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
}

// A lost device passes through two stages: first it cannot be reset at all, then it waits for a
// Reset. TestCooperativeLevel moves it from one to the other but does not bring it back to D3D_OK.
TEST_F(HeadlessDeviceTest, LostDeviceGoesLostThenNotResetThenOk) {
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  // The 2 counts TestCooperativeLevel calls that still answer D3DERR_DEVICELOST. The Present and
  // the early Reset below fail without using up any of them, so the third such call is the first
  // to answer D3DERR_DEVICENOTRESET.
  backEnd->loseDevice(2);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  D3DPRESENT_PARAMETERS p = windowedParams();
  EXPECT_EQ(device->Reset(&p), D3DERR_DEVICELOST);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

  // Makes one Reset fail at the stage where it could succeed. The device keeps waiting, and the
  // next attempt with the same parameters brings it back.
  d3d8::headless().faults.resetFailures = 1;
  EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device->Reset(&p), D3D_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
}

TEST_F(HeadlessDeviceTest, ValidateDeviceReportsTheInjectedResult) {
  DWORD passes = 0;
  EXPECT_EQ(device->ValidateDevice(&passes), D3D_OK);
  EXPECT_EQ(passes, 1u);
  d3d8::headless().faults.validateResult = D3DERR_UNSUPPORTEDCOLOROPERATION;
  EXPECT_EQ(device->ValidateDevice(&passes), D3DERR_UNSUPPORTEDCOLOROPERATION);
}

// A palette number cannot be selected until its 256 entries have been supplied. Reset discards
// them, so a program has to supply its palettes again afterwards.
TEST_F(HeadlessDeviceTest, PalettesMustBeSetBeforeUse) {
  EXPECT_EQ(device->SetCurrentTexturePalette(0), D3DERR_INVALIDCALL);
  PALETTEENTRY entries[256];
  std::memset(entries, 0xFF, sizeof entries);
  ASSERT_EQ(device->SetPaletteEntries(0, entries), D3D_OK);
  EXPECT_EQ(device->SetCurrentTexturePalette(0), D3D_OK);
  D3DPRESENT_PARAMETERS p = windowedParams();
  ASSERT_EQ(device->Reset(&p), D3D_OK);
  EXPECT_EQ(device->SetCurrentTexturePalette(0), D3DERR_INVALIDCALL) << "palettes do not survive a reset";
}

// Overrides the creation flags to ask for mixed vertex processing, which lets a test switch
// between hardware and software processing at run time.
class MixedDeviceTest : public HeadlessDeviceTest {
  DWORD behaviour() const override { return D3DCREATE_MIXED_VERTEXPROCESSING; }
};

// A vertex shader created for software processing can be selected at any time, but the check comes
// at the draw: the same draw is refused in hardware mode and accepted once the render state
// switches to software.
TEST_F(MixedDeviceTest, SoftwareShadersDrawOnlyInSoftwareProcessing) {
  const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
  DWORD h = 0;
  ASSERT_EQ(device->CreateVertexShader(decl, nullptr, &h, D3DUSAGE_SOFTWAREPROCESSING), D3D_OK);
  IDirect3DVertexBuffer8* vb = makeVB(device, 3, D3DPOOL_SYSTEMMEM);
  device->SetStreamSource(0, vb, sizeof(Vertex));
  device->SetVertexShader(h);
  device->BeginScene();
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
  ASSERT_EQ(device->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, TRUE), D3D_OK);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
  device->EndScene();
  device->SetStreamSource(0, nullptr, 0);
  vb->Release();
}

// Counterpart of the mixed device: with hardware processing alone, both the render state and the
// creation of a software shader are refused, so the mismatch cannot first appear at a draw.
TEST_F(HeadlessDeviceTest, HardwareDeviceRefusesSoftwareProcessing) {
  EXPECT_EQ(device->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, TRUE), D3DERR_INVALIDCALL);
  const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
  DWORD h = 0;
  EXPECT_EQ(device->CreateVertexShader(decl, nullptr, &h, D3DUSAGE_SOFTWAREPROCESSING), D3DERR_INVALIDCALL);
}

}  // namespace d3_d8_rules_test
