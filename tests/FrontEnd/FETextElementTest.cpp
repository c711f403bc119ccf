// The text element as an editable field (appends by code and from other elements, the
// length limit, ClearOnEdit, the append filter, Clone of numbers), and the saved settings
// of the text, multitext and value-image kinds: exported, written, read back and imported.
#include "StateElementFixture.h"

#include "utility/blockFile.h"

#include <memory>

namespace fe_text_element_test {

using namespace fe_test;

namespace {

std::string element(const std::string& body) { return "\t\tElement\n\t\t{\n" + body + "\t\t}\n"; }

const std::string SCREENS =
    "\tScreen\n\t{\n\t\tID\tMain\n\t\tstartelement\tcounter\n" +
    element("\t\t\tID\tcounter\n\t\t\tType\tbutton\n") + element("\t\t\tID\tsrc\n\t\t\tType\tbutton\n") +
    element("\t\t\tID\tname\n\t\t\tType\ttext\n\t\t\tmaxlength\t8\n\t\t\ttext\tABCDEFG\n"
            "\t\t\tloadstatetext\tvideo (name)\n" + std::string(TEXT_KEYS)) +
    element("\t\t\tID\ttwo\n\t\t\tType\ttext\n\t\t\tmaxlength\t2\n\t\t\ttext\tB\n" + std::string(TEXT_KEYS)) +
    element("\t\t\tID\tfixed\n\t\t\tType\ttext\n\t\t\ttext\tAB\n" + std::string(TEXT_KEYS)) +
    element("\t\t\tID\tkeep\n\t\t\tType\ttext\n\t\t\tInvisible\ttrue\n\t\t\ttext\tBA\n") +
    element("\t\t\tID\tchoice\n\t\t\tType\tmultitext\n\t\t\tstates\t3\n\t\t\tdefault\t1\n"
            "\t\t\tsavestateindex\tvideo (quality)\n\t\t\tloadstateindex\tvideo (quality)\n"
            "\t\t\tsavestatetext\tvideo, label\n\t\t\tchange\tInc(counter)\n" + std::string(TEXT_KEYS) +
            "\t\t\tstate0\n\t\t\t{\n\t\t\t\ttext\tA\n\t\t\t}\n\t\t\tstate1\n\t\t\t{\n\t\t\t\ttext\tBB\n\t\t\t}\n"
            "\t\t\tstate2\n\t\t\t{\n\t\t\t\ttext\tAB\n\t\t\t}\n") +
    element("\t\t\tID\tvolume\n\t\t\tType\tvalueimage\n\t\t\tstates\t11\n\t\t\tdefault\t7\n"
            "\t\t\tsavestateindex\taudio;volume\n\t\t\tloadstateindex\taudio;volume\n" + std::string(IMAGE_KEYS)) +
    "\t}\n";

class TextElementTest : public StateElementTest {
 protected:
  void SetUp() override {
    StateElementTest::SetUp();
    ASSERT_TRUE(loadScript(SCREENS)) << reports();
    ASSERT_EQ(capture.count(), 0u) << reports();
  }
  void TearDown() override {
    setTextAppendFilter(nullptr, nullptr);
    StateElementTest::TearDown();
  }
  std::string line(const char* name) {
    auto* t = as<frontendelement_text>(name);
    return t->IsUnicode() ? std::string("<wide>") : std::string(t->Atom.Text[0].c_str());
  }
  void setLine(const char* name, const char* text) {
    auto* t = as<frontendelement_text>(name);
    const std::int32_t keep = t->Atom.MaxLength;
    t->Atom.SetText(text);
    t->Atom.MaxLength = keep;
  }
};

int g_filterCalls = 0;
bool refuseAll(void*, frontendelement_text*, std::int32_t, std::int32_t, const void*, const void*, bool) {
  ++g_filterCalls;
  return false;
}

}  // namespace

TEST_F(TextElementTest, EditsStopAtMaxLengthAndClearOnEditEmptiesFirst) {
  auto* name = as<frontendelement_text>("name");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->LoadStateText, "video (name)");
  EXPECT_GE(name->Atom.Text[0].size(), 8u);  // room for editing

  struct Case {
    const char* start;
    bool clearOnEdit;
    std::int32_t code;
    float value;
    std::int32_t flag;
    const char* result;
  } cases[] = {
      {"ABCDEFG", false, FE_APPENDTEXT, 72, 1, "ABCDEFGH"},
      {"ABCDEFGH", false, FE_APPENDTEXT, 72, 1, "ABCDEFGH"},  // full: unchanged
      {"ABCDEFGH", false, FE_APPENDSPACE, 0, 0, "ABCDEFGH"},
      {"AB", false, FE_APPENDSPACE, 0, 0, "AB "},
      {"AB", false, FE_DELETETEXT, 0, 0, "A"},
      {"", false, FE_DELETETEXT, 0, 0, ""},
      {"NAME", true, FE_DELETETEXT, 0, 0, ""},  // emptied, nothing more removed
      {"NAME", true, FE_APPENDTEXT, 'X', 1, "X"},
      {"NAME", true, FE_CLEARTEXT, 0, 0, ""},
  };
  for (const Case& c : cases) {
    setLine("name", c.start);
    name->ClearOnEdit = c.clearOnEdit;
    send("name", c.code, c.value, c.flag);
    EXPECT_EQ(line("name"), c.result) << c.start << " code " << c.code;
    EXPECT_EQ(name->GetTextLength(), std::string(c.result).size());
    // Only the editing codes that act on it reset the flag; ClearText leaves it.
    EXPECT_EQ(name->ClearOnEdit, c.clearOnEdit && c.code == FE_CLEARTEXT) << c.start << " code " << c.code;
  }

  // The filter sees the append and may refuse it; a refused append still clears first.
  setTextAppendFilter(refuseAll, nullptr);
  g_filterCalls = 0;
  setLine("name", "NAME");
  name->ClearOnEdit = true;
  send("name", FE_APPENDTEXT, 'X', 1);
  EXPECT_EQ(line("name"), "");
  EXPECT_EQ(g_filterCalls, 1);
  setTextAppendFilter(nullptr, nullptr);

  // MaxLength 0: the four editing codes do nothing.
  for (std::int32_t code : {FE_APPENDTEXT, FE_APPENDSPACE, FE_DELETETEXT, FE_CLEARTEXT}) {
    send("fixed", code, 'A', 1);
    EXPECT_EQ(line("fixed"), "AB") << code;
  }
  EXPECT_EQ(capture.count(), 0u) << reports();
}

TEST_F(TextElementTest, AppendsCopyOtherTextsThroughTheCodePage) {
  auto* name = as<frontendelement_text>("name");
  const std::int32_t keep = as<frontendelement_text>("keep")->GetIndex();
  const std::int32_t choice = as<frontendelement_multitext>("choice")->GetIndex();
  setLine("name", "A");
  send("name", FE_APPENDTEXT, static_cast<float>(keep));
  EXPECT_EQ(line("name"), "ABA");
  // A multitext gives its current state's line.
  send("name", FE_APPENDTEXT, static_cast<float>(choice));
  EXPECT_EQ(line("name"), "ABABB");
  // Longer than the room left: nothing.
  send("name", FE_APPENDTEXT, static_cast<float>(choice));
  send("name", FE_APPENDTEXT, static_cast<float>(choice));
  EXPECT_EQ(line("name"), "ABABBBB");

  // A 16-bit source reaches an 8-bit field through the system code page: Latin-1 as is,
  // anything above 255 as '?'.
  auto* source = as<frontendelement_text>("keep");
  source->Atom.SetWideText(u"\u00e9\u20ac");
  setLine("name", "");
  send("name", FE_APPENDTEXT, static_cast<float>(keep));
  EXPECT_EQ(line("name"), "\xe9?");
  // And an 8-bit source reaches a 16-bit field byte for byte.
  name->Atom.SetWideText(u"x");
  name->Atom.MaxLength = 8;
  source->Atom.SetText("\xe9Z");
  send("name", FE_APPENDTEXT, static_cast<float>(keep));
  EXPECT_EQ(std::u16string(name->Atom.WText[0].c_str()), u"x\u00e9Z");

  // The source must be a text or a multitext.
  capture.clear();
  send("name", FE_APPENDTEXT, static_cast<float>(as<frontendelement_valueimage>("volume")->GetIndex()));
  EXPECT_TRUE(reported("Element <volume> must be text/multitext for append source"));
}

TEST_F(TextElementTest, CloneShowsNumbersWithinTheLineOrHides) {
  auto* two = as<frontendelement_text>("two");
  auto* fixed = as<frontendelement_text>("fixed");
  struct Case {
    std::int32_t value;
    const char* shown;
    const char* check;
  } cases[] = {{42, "42", nullptr}, {7, "7", nullptr}, {1234, "12", "Atom.MaxLength >= 4"}};
  for (const Case& c : cases) {
    capture.clear();
    cloneFrom("two", c.value);
    EXPECT_EQ(line("two"), c.shown) << c.value;
    EXPECT_LE(two->GetTextLength(), 2u);
    if (c.check) EXPECT_TRUE(capture.sawExpression(c.check)) << reports();
    else EXPECT_EQ(capture.count(), 0u) << reports();
  }
  EXPECT_FALSE(two->Atom.Hidden);
  cloneFrom("two", STATE_DISABLED);
  EXPECT_TRUE(two->Atom.Hidden);
  cloneFrom("two", 5);  // hidden stays hidden
  EXPECT_TRUE(two->Atom.Hidden);
  // MaxLength 0 keeps its text but still hides on -1.
  cloneFrom("fixed", 42);
  EXPECT_EQ(line("fixed"), "AB");
  cloneFrom("fixed", STATE_DISABLED);
  EXPECT_TRUE(fixed->Atom.Hidden);
}

TEST_F(TextElementTest, SettingsRoundTripThroughTheFileAndRefuseWhatTheElementsLack) {
  auto* choice = as<frontendelement_multitext>("choice");
  auto* volume = as<frontendelement_valueimage>("volume");
  choice->SetState(2);
  volume->SetState(9);
  std::unique_ptr<CBlock> settings(fe.ExportSettings(nullptr));
  ASSERT_NE(settings, nullptr);
  CBlock* video = nullptr;
  ASSERT_TRUE(settings->findSubBlock("video", &video));
  std::int32_t quality = -5;
  EXPECT_TRUE(video->parseInt("quality", &quality));
  EXPECT_EQ(quality, 2);
  char label[64] = {};
  EXPECT_TRUE(video->parseString("label", label, sizeof label));
  EXPECT_STREQ(label, "AB");
  // The user's name goes in by hand, as the game writes it.
  video->setString("name", "BABA");
  ASSERT_TRUE(writeBlockToFile("data\\user.cfg", settings.get(), true));

  CBlock* readRaw = nullptr;
  ASSERT_TRUE(loadFirstBlock("data\\user.cfg", &readRaw, 8));
  std::unique_ptr<CBlock> read(readRaw);
  choice->SetState(0);
  volume->SetState(1);
  messageLog().clear();
  fe.ImportSettings(read.get());
  EXPECT_EQ(choice->GetState(), 2);
  EXPECT_EQ(volume->GetState(), 9);
  EXPECT_EQ(line("name"), "BABA");
  EXPECT_EQ(messageLog().size(), 1u);  // the multitext's change list ran once
  EXPECT_EQ(capture.count(), 0u) << reports();

  // A settings file naming states the elements lack, or missing blocks and keys, changes nothing.
  const char* bad = "gameconfig\n{\n\tvideo\n\t{\n\t\tquality\t3\n\t}\n\taudio\n\t{\n\t\tvolume\t-7\n\t}\n}\n";
  std::string text = bad;
  char* at = text.data();
  CBlock* badRaw = nullptr;
  ASSERT_TRUE(parseBlock(&at, &badRaw, 0, 8));
  std::unique_ptr<CBlock> badBlock(badRaw);
  capture.clear();
  fe.ImportSettings(badBlock.get());
  EXPECT_EQ(choice->GetState(), 2);
  EXPECT_EQ(volume->GetState(), 9);
  EXPECT_EQ(line("name"), "BABA");
  EXPECT_TRUE(capture.sawExpression("NewState == STATE_DISABLED || (NewState >= 0 && NewState < NumStates)"));
  EXPECT_TRUE(reported("Failed to find key <name> in block <video> in fe load config file"));
  CBlock empty("gameconfig");
  capture.clear();
  fe.ImportSettings(&empty);
  EXPECT_TRUE(reported("Failed to find block <video> in fe load config file"));
  EXPECT_EQ(choice->GetState(), 2);
}

}  // namespace fe_text_element_test
