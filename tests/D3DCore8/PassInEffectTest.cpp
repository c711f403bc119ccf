// Passes found still in effect are not applied again: drawn with that skip and with every
// pass applied in full, the same lists must send the device the same calls, whatever
// happens between two draws.
#include "DisplayListFixture.h"

#include "utility/Strings.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace pass_in_effect_test {

using testing_support::AssertCapture;

namespace {

const char* const kPixelText = "ps.1.1\ntex t0\nmov r0, t0\n";

}  // namespace

class PassInEffectTest : public ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    boundedCopy(D3DCore.GamePath, GAMEPATH_SIZE, "data\\game");
    dir.writeFile("data/game/PixelShaders/plain.psh", kPixelText);
    recorder->recordStates = true;
    ASSERT_EQ(D3DCore.CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  }
  void TearDown() override {
    D3DCore.SkipPassesInEffect = true;
    D3DCore.LastStateBlock = nullptr;
    D3DCore.LastPassStates = nullptr;
    for (DWORD s = 0; s < MAXSTAGES; ++s) D3DCore.SetTexture(s, nullptr);
    if (texture) texture->Release();
    D3DCore.PixelShaderTable.Clear();
    D3DCore.GamePath[0] = 0;
    ListTest::TearDown();
  }

  // The materials of one run: a and b leave the same states (so that after one round
  // each is in effect although the other came between), c changes one of them, e leaves
  // end states (and so does w, of two passes), s and t have the same pixel shader, f fades
  // its own texture factor.
  struct Scene {
    std::uint32_t a, b, c, e, w, s, t, f;
    // Lists of one triangle per handle given; the lists of one block make one entry, so
    // that "alternating" draws a, then b.
    DisplayList* alternating;  // a, b, a, b
    DisplayList* other;        // c
    DisplayList* ending;       // e
    DisplayList* shaded;       // s, a, s, a
    DisplayList* sameShader;   // s, t
    DisplayList* fading;       // f
    DisplayList* twoPasses;    // w
  };

  Scene makeScene() {
    Scene sc{};
    sc.a = material("a");
    sc.b = material("b");
    sc.c = material("c");
    sc.e = material("e");
    sc.w = material("w", SORT_NONE, 2);
    sc.s = material("s");
    sc.t = material("t");
    sc.f = material("f");
    materials::recordRenderState(materials::material(sc.a), 0, D3DRS_ALPHABLENDENABLE, 0);
    materials::recordRenderState(materials::material(sc.b), 0, D3DRS_ALPHABLENDENABLE, 0);
    materials::recordRenderState(materials::material(sc.c), 0, D3DRS_ALPHABLENDENABLE, 1);
    materials::recordRenderState(materials::material(sc.e), 0, D3DRS_FOGENABLE, 1);
    materials::recordRenderState(materials::material(sc.e), -1, D3DRS_FOGENABLE, 0);
    materials::recordRenderState(materials::material(sc.w), 0, D3DRS_FOGENABLE, 1);
    materials::recordRenderState(materials::material(sc.w), 1, D3DRS_ALPHABLENDENABLE, 0);
    materials::recordRenderState(materials::material(sc.w), -1, D3DRS_FOGENABLE, 0);
    materials::recordRenderState(materials::material(sc.s), 0, D3DRS_ALPHABLENDENABLE, 0);
    materials::recordRenderState(materials::material(sc.t), 0, D3DRS_ALPHABLENDENABLE, 0);
    for (std::uint32_t h : {sc.s, sc.t})
      materials::material(h)->PixelShader = D3DCore.PixelShaderTable.Load("materials\\plain.psh", materials::material(h));
    GMaterial* f = materials::material(sc.f);
    f->AddFade = 1;
    f->NoteEntrySettings();
    f->TextureFactorUsed = 1;
    f->TextureFactor = 0x80402010;
    sc.alternating = listOf({sc.a, sc.b, sc.a, sc.b});
    sc.other = listOf({sc.c});
    sc.ending = listOf({sc.e});
    sc.shaded = listOf({sc.s, sc.a, sc.s, sc.a});
    sc.sameShader = listOf({sc.s, sc.t});
    sc.fading = listOf({sc.f});
    sc.twoPasses = listOf({sc.w});
    return sc;
  }

  DisplayList* listOf(std::initializer_list<std::uint32_t> handles) {
    DisplayList* dl = newList();
    for (std::uint32_t h : handles) {
      MultiBlock b;
      block(b, {h});
      addTriangles(dl, b, 1, at(0), true);
    }
    return dl;
  }

  void forgetScene() {
    D3DCore.HighlightEnabled = 0;
    D3DCore.LastStateBlock = nullptr;
    D3DCore.LastPassStates = nullptr;
    for (DisplayList* dl : lists) D3DCore.DeleteDisplayList(dl);
    lists.clear();
    made.clear();
    materials::releaseAll();
    D3DCore.PixelShaderTable.Clear();
  }

  // The calls of: a scene drawing the list twice (so that its passes are in effect), the
  // change, the list again, and the scene's end, from a wrapper that knows nothing.
  std::vector<std::string> run(const std::function<void(Scene&)>& change, bool skip,
                               DisplayList* Scene::*list = &Scene::alternating) {
    D3DCore.SkipPassesInEffect = skip;
    Scene sc = makeScene();
    startWithNothingBound();
    D3DCore.EmptyShaderConstRanges();
    DisplayList* drawn = sc.*list;
    D3DCore.BeginScene(false, false);
    calls().clear();
    D3DCore.DrawDisplayList(drawn, 0);
    D3DCore.DrawDisplayList(drawn, 0);
    calls().push_back("-- change");
    change(sc);
    calls().push_back("-- again");
    D3DCore.DrawDisplayList(drawn, 0);
    D3DCore.EndScene(false);
    // Each run loads the shader afresh, under a handle of its own.
    std::vector<std::string> out;
    for (const std::string& call : calls())
      out.push_back(call.rfind("SetPixelShader ", 0) == 0 && call != "SetPixelShader 0" ? "SetPixelShader (the shader)"
                                                                                        : call);
    forgetScene();
    return out;
  }

  IDirect3DTexture8* texture = nullptr;
};

TEST_F(PassInEffectTest, SkippingPassesInEffectSendsTheSameCallsWhateverChangedBetweenDraws) {
  struct Case {
    const char* what;
    std::function<void(Scene&)> change;
    DisplayList* Scene::*list = &Scene::alternating;  // the list drawn
  };
  IDirect3DTexture8* t = texture;
  const Case cases[] = {
      {"nothing", [](Scene&) {}},
      {"a render state the pass sets", [](Scene&) { D3DCore.SetRenderState(D3DRS_ALPHABLENDENABLE, 1); }},
      {"a render state set to the value it holds", [](Scene&) { D3DCore.SetRenderState(D3DRS_ALPHABLENDENABLE, 0); }},
      {"a stage state", [](Scene&) { D3DCore.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD); }},
      {"a texture bound", [t](Scene&) { D3DCore.SetTexture(0, t); }},
      {"a texture bound behind the cache", [t](Scene&) { DXInterface.ID3DDevice->SetTexture(1, t); }},
      {"another vertex format bound by other drawing",
       [](Scene&) {
         DXInterface.ID3DDevice->SetVertexShader(D3DFVF_XYZRHW);
         D3DCore.NoteVertexShader(D3DFVF_XYZRHW);
       }},
      {"the caches forgotten", [](Scene&) { D3DCore.InvalidateStateCaches(); }},
      {"the forced states put back after a reset", [](Scene&) { D3DCore.ForceRestoreRenderStates(); }},
      {"the device reset",
       [](Scene&) {
         D3DCore.ReleaseDeviceResources();
         ASSERT_EQ(DXInterface.ID3DDevice->Reset(&D3DCore.PresentParams), D3D_OK);
         D3DCore.RestoreDeviceResources();
       }},
      {"the processing switched to software",
       [](Scene&) { D3DCore.NoteVertexProcessing(1, 0); }},
      {"another block drawn", [](Scene& sc) { D3DCore.DrawDisplayList(sc.other, 0); }},
      {"a block with end states drawn", [](Scene& sc) { D3DCore.DrawDisplayList(sc.ending, 0); }},
      {"the end states applied", [](Scene&) { D3DCore.ApplyOutstandingEndStates(); }},
      {"a list recorded into a drawn material",
       [](Scene& sc) { materials::recordRenderState(materials::material(sc.b), 0, D3DRS_ZWRITEENABLE, 0); }},
      {"a texture given to a material", [t](Scene& sc) { D3DCore.SetBlockTexture(*GetSB(sc.a), 0, 0, t); }},
      {"a material's texture given again", [](Scene& sc) { D3DCore.SetBlockTexture(*GetSB(sc.a), 0, 0, nullptr); }},
      {"a texture bound and the binding put back",
       [t](Scene&) {
         D3DCore.SetTexture(0, t);
         D3DCore.SetTexture(0, nullptr);
       }},
      {"a pixel shader bound by other drawing", [](Scene&) { D3DCore.NotePixelShader(0x5A5A); }},
      {"the texture factor set by other drawing",
       [](Scene&) { D3DCore.SetRenderState(D3DRS_TEXTUREFACTOR, 0x11223344); }},
      {"a material's fog made black",
       [](Scene& sc) {
         materials::material(sc.a)->BlackFog = 1;
         materials::material(sc.a)->NoteEntrySettings();
       }},
      {"a material lit",
       [](Scene& sc) {
         materials::material(sc.b)->Lighting = 1;
         materials::material(sc.b)->NoteEntrySettings();
       }},
      // Kept by the methods that write them: the entries must leave the quick path.
      {"a texture matrix given to a material", [](Scene& sc) { GetSB(sc.a)->SetTextureMatrix(0, Matrix3x3{}); }},
      {"a material's stage animated", [](Scene& sc) { materials::material(sc.b)->NewAnimation(0); }},
      {"the highlight switched on",
       [](Scene& sc) {
         D3DCore.HighlightEnabled = 1;
         D3DCore.HighlightBlock = sc.c;
       }},
      {"a material's texture factor switched on",
       [](Scene& sc) {
         materials::material(sc.b)->TextureFactorUsed = 1;
         materials::material(sc.b)->TextureFactor = 0x80402010;
       }},
      {"a material's stage count raised", [](Scene& sc) { materials::material(sc.a)->Stages[0] = 2; }},
      {"the stages left on by other drawing", [](Scene&) { D3DCore.ActiveStages = 3; }},
      {"nothing, with a pixel shader", [](Scene&) {}, &Scene::shaded},
      {"no pixel shader bound", [](Scene&) { D3DCore.NotePixelShader(0); }, &Scene::shaded},
      {"the pixel shader taken from the material", [](Scene& sc) { materials::material(sc.s)->PixelShader = 0; },
       &Scene::shaded},
      {"a pixel-shader constant written", [](Scene&) { D3DCore.SetPShaderConst(2, 1, 2, 3, 4); },
       &Scene::sameShader},
      {"nothing, with a material's own texture factor over its fade", [](Scene&) {}, &Scene::fading},
      // Its pass 0 finds its own end states outstanding after its pass 1, every time.
      {"nothing, with two passes and end states", [](Scene&) {}, &Scene::twoPasses},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AssertCapture asserts;
    const std::vector<std::string> full = run(c.change, false, c.list);
    const std::vector<std::string> skipping = run(c.change, true, c.list);
    EXPECT_EQ(skipping, full);
    // Debug builds stand in for a material flag left stale, so the calls alone cannot show it.
    EXPECT_FALSE(asserts.sawExpression("a per-entry setting of a material changed without NoteEntrySettings"));
  }
}

// Not a vacuous comparison: with nothing changed, an entry whose pass is in effect sends
// nothing, although another material came between; a record edited in place (which moves
// no serial) shows that its list was not walked. Applied in full, it is.
TEST_F(PassInEffectTest, AnEntryWhosePassIsInEffectSendsNothing) {
  for (bool skip : {true, false}) {
    SCOPED_TRACE(skip ? "skipping" : "applying in full");
    std::vector<std::string> seen = run(
        [](Scene& sc) { materials::material(sc.a)->PassStates[0].First->Value = 7; }, skip);
    const auto again = std::find(seen.begin(), seen.end(), "-- again");
    const std::vector<std::string> after(again + 1, seen.end());
    EXPECT_EQ(std::count(after.begin(), after.end(), "SetRenderState 27 7"), skip ? 0 : 1);
    EXPECT_EQ(std::count_if(after.begin(), after.end(),
                            [](const std::string& s) { return s.rfind("DrawIndexedPrimitive", 0) == 0; }),
              4);
  }
}

}  // namespace pass_in_effect_test
