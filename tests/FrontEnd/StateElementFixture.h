#pragma once
// The state-holding element kinds loaded from a script on the headless device, so that
// their image and text records get real materials and glyph fonts. Buttons are recording
// elements: "counter" logs each change list that reaches it ("counter:9:..."), and "src"
// holds the state that Clone commands copy.
#include "FrontEnd/FEIndirector.h"
#include "FrontEnd/FEMultiImage.h"
#include "FrontEnd/FEMultiText.h"
#include "FrontEnd/FERSM.h"
#include "FrontEnd/FEText.h"
#include "FrontEnd/FEValueImage.h"
#include "FrontEnd/FrontEnd.h"
#include "MatCoreFixture.h"
#include "RecordingElement.h"
#include "support/AssertCapture.h"

#include <algorithm>
#include <string>

namespace fe_test {

inline const char* const STATE_TEXT_MATERIAL =
    "shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\nfvf xyz|tex1\n"
    "textureformat 0 8888 565\n[pass]\nstages 1\nsettexture 0 0\nsetrenderstate zenable false\n"
    "setrenderstate cullmode none\nsetrenderstate alphablendenable false\nsettexturestagestate 0 colorop selectarg1\n"
    "settexturestagestate 0 alphaop selectarg1\nsettexturestagestate 0 alphaarg1 texture\n[end]\n[end]\n";

// A 64 x 64 TGA of 32-bit grey pixels.
inline std::string greyTexture() {
  std::string file(18, '\0');
  file[2] = 2;
  file[12] = 64;
  file[14] = 64;
  file[16] = 32;
  file[17] = 0x28;
  file.append(64 * 64 * 4, '\x80');
  return file;
}

// "FrontEnd { main keys, screens }" around the given screens.
inline std::string stateScript(const std::string& screens) {
  return "FrontEnd\n{\n\tstartscreen\tMain\n\tinputspacex\t640\n\tinputspacey\t480\n\tnearplane\t1\n"
         "\tfarplane\t1000\n\tzplane\t10\n\tviewportx\t2\n\tviewporty\t1.5\n\ttexturesize\t64\n"
         "\tlanguage\tstates.txt\n\tPosFile\tdata\\fe\\states.pos\n" +
         screens + "}\n";
}

class StateElementTest : public MatCoreTest {
 protected:
  void SetUp() override {
    MatCoreTest::SetUp();
    // No debug font to draw a loading screen with.
    D3DCore.Loading.LoadingScreenOn = 0;
    D3DCore.StatsOverlay = 0;
    for (const char* folder : {"data/fe/Languages/english/", "data/fe/"}) {
      dir.writeFile(std::string(folder) + "font.tga", greyTexture());
      dir.writeFile(std::string(folder) + "text.mtl", STATE_TEXT_MATERIAL);
    }
    dir.writeFile("data/fe/Languages/english/font.pos",
                  "4\n0, 0, 0, 0, 8, 16, 9\n32, 0, 8, 0, 5, 16, 5\n65, 0, 16, 0, 10, 16, 10\n66, 0, 32, 0, 6, 16, 8\n");
    dir.writeFile("data/fe/Languages/english/states.txt", "NAME NAME\n");
    dir.writeFile("data/fe/states.pos", "FULL, 0, 0, 640, 480\n");
    resetFEElementConstructors();
    // Buttons record, and take the state messages a counter needs.
    setFEElementConstructor(ET_BUTTON, [](std::int32_t) -> frontendelement* { return new RecordingElement(ET_INDIRECTOR); });
    messageLog().clear();
  }
  void TearDown() override {
    if (fe.IsInitialised()) fe.Unload();
    resetFEElementConstructors();
    MatCoreTest::TearDown();
  }


 public:
  bool loadScript(const std::string& screens) {
    dir.writeFile("data/fe/states.fe", stateScript(screens));
    if (!fe.Load("data\\fe\\states.fe", nullptr)) return false;
    fe.GotoScreen(-1);
    fe.FlushCommandQueue();
    messageLog().clear();
    while (fe.ReadGameMessage(&drained)) {
    }
    return true;
  }

  frontendelement* element(const char* name, const char* screen = "Main") {
    std::int32_t s = -1, e = -1;
    if (!fe.FindScreen(screen, &s) || !fe.GetScreen(s)->FindElement(name, &e)) return nullptr;
    return fe.GetScreen(s)->GetElement(e);
  }
  template <typename Kind>
  Kind* as(const char* name, const char* screen = "Main") {
    return dynamic_cast<Kind*>(element(name, screen));
  }
  // A message from the engine, then every list it queued; the number of change lists that
  // reached the counter.
  int send(const char* name, std::int32_t code, float value = 0.0f, std::int32_t flag = 0) {
    messageLog().clear();
    element(name)->Message(code, -1, -1, value, flag);
    fe.FlushCommandQueue();
    return static_cast<int>(std::count_if(messageLog().begin(), messageLog().end(),
                                          [](const std::string& l) { return l.rfind("counter:9:", 0) == 0; }));
  }
  // A Clone from "src" holding the state v.
  int cloneFrom(const char* name, std::int32_t v) {
    auto* src = static_cast<RecordingElement*>(element("src"));
    src->state = v;
    messageLog().clear();
    element(name)->Message(FE_CLONE, -1, src->GetIndex(), 0.0f, 0);
    fe.FlushCommandQueue();
    return static_cast<int>(std::count_if(messageLog().begin(), messageLog().end(),
                                          [](const std::string& l) { return l.rfind("counter:9:", 0) == 0; }));
  }
  std::string reports() const {
    std::string out;
    for (const auto& f : capture.failures()) out += "[" + f.message + "|" + f.expression + "]\n";
    return out;
  }
  bool reported(const std::string& text) const {
    for (const auto& f : capture.failures())
      if (f.message.find(text) != std::string::npos || f.expression == text) return true;
    return false;
  }

  testing_support::AssertCapture capture;
  CFrontEnd fe;
  FEGameMessage drained;
};

// The keys of a visible text record, for an element or a multitext's defaults.
inline const char* const TEXT_KEYS =
    "\t\t\tmaterial\ttext.mtl\n\t\t\tfont\tfont.tga\n\t\t\tposfile\tfont.pos\n\t\t\tposition\t100, 50, 299, 80\n"
    "\t\t\talignment\tleft\n";
// The keys of an image record.
inline const char* const IMAGE_KEYS =
    "\t\t\tmaterial\ttext.mtl\n\t\t\ttextures\t1\n\t\t\ttexture0\tfont.tga\n\t\t\tuvset0\t0, 0, 64, 64\n"
    "\t\t\tposition\t10, 20, 110, 70\n";

}  // namespace fe_test
