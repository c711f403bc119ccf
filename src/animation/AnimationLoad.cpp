// Reading the text animation file: the hierarchy, the optional rate modifier, then one
// block of tracks per node.
#include "animation/AnimController.h"
#include "animation/Animation.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "winfile/BaseFile.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr float kTicksToSeconds = 0.00020833334f;  // a frame rate is given in ticks of 1/4800 s
// The same tick in milliseconds, for the key times of linear tracks: 4800 ticks make about 1000
// ms.
constexpr float kTicksToMs = 0.20833333f;

enum class TrackKind { Position, Rotation, Scale };

// "%f,%f,...": up to count numbers, each but the last followed by a comma; stops at the
// first mismatch like the runtime's scanner. Returns how many were read.
int scanFloats(const char* text, int count, float* out) {
  int read = 0;
  for (int i = 0; i < count; ++i) {
    char* end = nullptr;
    const float value = crt::strtof(text, &end);
    // Outputs not reached keep what the caller put there, which is how missing numbers fall back
    // to defaults: "1,2,x" sets two values and returns 2.
    if (end == text) break;
    out[i] = value;
    ++read;
    text = end;
    if (i + 1 < count) {
      // The comma must follow the number directly; "1 ,2" stops after the 1.
      if (*text != ',') break;
      ++text;
    }
  }
  return read;
}

// Copies [begin, end) into a node-name buffer; false when it does not fit.
bool copyName(const char* begin, const char* end, char (&out)[ANIM_NODE_NAME_SIZE]) {
  const std::size_t n = static_cast<std::size_t>(end - begin);
  // At most 255 characters, leaving room for the terminator.
  if (n >= ANIM_NODE_NAME_SIZE) return false;
  std::memcpy(out, begin, n);
  out[n] = '\0';
  return true;
}

// Counts complete bracket pairs only: "[1,2,3][4,5,6][7" gives 2. The result sizes the track
// arrays, which are allocated once, so it is needed before any key is read.
std::uint32_t countKeys(const char* line) {
  std::uint32_t keys = 0;
  for (const char* p = std::strchr(line, '['); p; p = std::strchr(p, '[')) {
    const char* close = std::strchr(p, ']');
    if (!close) break;
    ++keys;
    p = close + 1;
  }
  return keys;
}

}  // namespace

// Reads the file strictly forward through one line buffer, in the order hierarchy, rate modifier,
// node blocks, writing straight into the animation. Each stage relies on the one before: blocks
// look up nodes by name, and captured rates are scaled by the modifier.
class CAnimationFileReader {
 public:
  explicit CAnimationFileReader(CAnimation& animation) : anim(animation), line(new char[ANIM_LINE_SIZE]) {}

  std::uint32_t Read(const char* fileName) {
    if (!fileName || !file.Open(fileName, FILE_READ | FILE_BUFFERED)) return ANIM_LOAD_BAD_FILE;
    if (!readLine()) return ANIM_LOAD_BAD_FILE;
    {
      char head[256];
      std::strncpy(head, line.get(), 255);
      // strncpy writes no terminator when the line fills all 255 characters. The marker has to
      // appear within that part of the line.
      head[255] = '\0';
      if (!std::strstr(head, "#HIERARCHY")) return ANIM_LOAD_BAD_FILE;
    }
    file.Seek(0, 0);
    readLine();  // the "#HIERARCHY" line

    if (const std::uint32_t result = readHierarchy(); result != ANIM_LOAD_OK) return result;

    // readHierarchy seeks back to the line that ended it, so this reads that same line again:
    // either the modifier or the first "#NAME".
    if (!readLine()) return ANIM_LOAD_NO_BLOCKS;
    if (const char* modifier = std::strstr(line.get(), "#RATEMODIFIER:")) {
      // Always found, since the matched text itself ends in a colon.
      const char* colon = std::strchr(modifier, ':');
      char* end = nullptr;
      const float value = crt::strtof(colon + 1, &end);
      // Without a readable number the modifier keeps its previous value, 1 by default.
      if (end != colon + 1) anim.AnimFileSpeedModifier = value;
      if (anim.AnimFileSpeedModifier == 0.0f)
        assertFailed("#RATEMODIFIER can not be zero", __FILE__, __LINE__);
      if (!readLine()) return ANIM_LOAD_NO_BLOCKS;
    }
    if (!std::strstr(line.get(), "#NAME")) return ANIM_LOAD_BAD_FILE;
    return readNodeBlocks();
  }

 private:
  // Overwrites the previous line, so anything still needed from it must be extracted before the
  // next call.
  bool readLine() { return file.ReadLine(line.get(), static_cast<std::int32_t>(ANIM_LINE_SIZE)) != nullptr; }

  std::uint32_t readHierarchy() {
    bool rootDummy = false;
    bool firstEntry = true;
    for (;;) {
      // Remembered so that the line which turns out to end the hierarchy can be handed back
      // unread.
      const std::uint32_t lineStart = file.GetPosition();
      if (!readLine()) return ANIM_LOAD_NO_BLOCKS;
      const char* text = line.get();
      if (std::strstr(text, "#NAME") || std::strstr(text, "#RATEMODIFIER")) {
        file.Seek(0, static_cast<std::int32_t>(lineStart));
        return ANIM_LOAD_OK;
      }
      const char* quotes[4] = {};
      int count = 0;
      // Counting goes on past the fourth quote, though only four positions are stored, so a line
      // with extra quotes is told apart from a proper entry of two quoted names, node then parent.
      for (const char* p = text; *p; ++p) {
        if (*p != '"') continue;
        if (count < 4) quotes[count] = p;
        ++count;
      }
      if (count != 4) {
        assertFailed("count ==4", __FILE__, __LINE__);
        continue;
      }
      const bool isDummy = std::strstr(text, "#DUMMY") != nullptr;
      if (firstEntry) {
        // The root's own entry: only its dummy flag counts; it is named by the next entry.
        firstEntry = false;
        rootDummy = isDummy;
        continue;
      }
      char nodeName[ANIM_NODE_NAME_SIZE];
      char parentName[ANIM_NODE_NAME_SIZE];
      if (!copyName(quotes[0] + 1, quotes[1], nodeName) || !copyName(quotes[2] + 1, quotes[3], parentName))
        return ANIM_LOAD_NAME_TOO_LONG;
      // The root has no entry naming it as a child. It is created from the parent name of the
      // second valid entry, takes id 0, and gets the dummy flag saved from the first.
      if (!anim.RootNode) {
        auto* root = new CAnimationNode(0, nullptr);
        std::memcpy(root->name, parentName, sizeof parentName);
        root->dummy = rootDummy ? 1 : 0;
        anim.RootNode = root;
        anim.NumNodes = 1;
        anim.empty = 0;
      }
      // Only nodes already read can be found, so a parent must be listed before its children. With
      // duplicate names the first in walk order is taken.
      CAnimationNode* parent = anim.FindNodeByName(parentName);
      if (!parent) {
        assertFailed("ParentNode", __FILE__, __LINE__);
        continue;
      }
      // The count before the increment serves as the id, so ids follow file order: the root is 0,
      // the next node 1.
      auto* node = new CAnimationNode(static_cast<std::uint16_t>(anim.NumNodes), parent);
      std::memcpy(node->name, nodeName, sizeof nodeName);
      node->dummy = isDummy ? 1 : 0;
      // Inserting after the tail keeps children in file order, which ForEachNodePair depends on
      // when it pairs by position. The insertion also fills in siblingLink, without which
      // NextInWalk could not reach the later siblings.
      parent->ChildNodes.pCurrent = parent->ChildNodes.pTail;
      parent->ChildNodes.insertAfterCurrentGetElement(node, &node->siblingLink);
      ++anim.NumNodes;
    }
  }

  std::uint32_t readNodeBlocks() {
    // The current line is a "#NAME" line.
    for (;;) {
      CAnimationNode* part = nullptr;
      // The name is the text between the first two quotes after the first colon.
      const char* colon = std::strchr(line.get(), ':');
      const char* open = colon ? std::strchr(colon, '"') : nullptr;
      const char* close = open ? std::strchr(open + 1, '"') : nullptr;
      if (!close) return ANIM_LOAD_BAD_BLOCK;
      char partName[ANIM_NODE_NAME_SIZE];
      if (!copyName(open + 1, close, partName)) return ANIM_LOAD_NAME_TOO_LONG;
      part = anim.FindNodeByName(partName);
      // With no matching node, part stays null: the block's lines are still read and checked, but
      // its tracks are not stored.
      if (!part) assertFailed("Part", __FILE__, __LINE__);

      // Each track takes two lines, a header with kind and controller, then one line holding all
      // its keys.
      for (;;) {
        if (!readLine()) return ANIM_LOAD_OK;  // the file may end inside a block
        const char* text = line.get();
        // The "#NAME" line stays in the buffer, where the outer loop expects it.
        if (std::strstr(text, "#NAME")) break;
        if (!std::strstr(text, "#TRACK")) return ANIM_LOAD_BAD_BLOCK;
        TrackKind kind;
        if (std::strstr(text, "#TRACK:POS"))
          kind = TrackKind::Position;
        else if (std::strstr(text, "#TRACK:ROT"))
          kind = TrackKind::Rotation;
        else if (std::strstr(text, "#TRACK:SCA"))
          kind = TrackKind::Scale;
        else
          return ANIM_LOAD_BAD_BLOCK;
        std::int32_t controller;
        if (std::strstr(text, "#CONTROLLER:Captured"))
          controller = ANIM_CONTROLLER_CAPTURED;
        else if (std::strstr(text, "#CONTROLLER:Linear"))
          controller = ANIM_CONTROLLER_LINEAR;
        else {
          if (part) part->controllerType = ANIM_CONTROLLER_UNKNOWN;
          return ANIM_LOAD_BAD_BLOCK;
        }
        float rateTicks = 0.0f;
        if (controller == ANIM_CONTROLLER_CAPTURED) {
          const char* rate = std::strstr(text, "#RATE:");
          char* end = nullptr;
          // The offset 6 is the length of "#RATE:", so parsing starts right after the colon.
          if (rate) rateTicks = crt::strtof(rate + 6, &end);
          if (!rate || end == rate + 6) assertFailed("#RATE:", __FILE__, __LINE__);
        }
        // Replaces the header with the key line, which is why kind, controller and rate are worked
        // out first. A file ending here still loads, without this track.
        if (!readLine()) return ANIM_LOAD_OK;
        if (part) applyTrack(part, kind, controller, rateTicks);
      }
    }
  }

  void applyTrack(CAnimationNode* part, TrackKind kind, std::int32_t controller, float rateTicks) {
    part->controllerType = controller;
    // With a modifier of 1, 160 ticks come to about 0.0333 s per frame.
    part->rate = controller == ANIM_CONTROLLER_CAPTURED ? rateTicks * anim.AnimFileSpeedModifier * kTicksToSeconds
                                                        : 0.0f;
    // The node's first track fixes the controller class; later tracks share the object.
    if (!part->ControllerData) {
      if (controller == ANIM_CONTROLLER_CAPTURED)
        part->ControllerData = new CCaptureController(part->rate);
      else
        part->ControllerData = new CLinearController();
    }
    ASSERT_TEXT(part->ControllerData, "Part->ControllerData");
    const std::uint32_t frms = countKeys(line.get());
    ASSERT_TEXT(frms != 0, "frms!=0");
    if (frms == 0) return;
    // Tests the class actually created, so a track of the other kind is reported and its keys are
    // never written into the wrong arrays.
    if (auto* c = dynamic_cast<CCaptureController*>(part->ControllerData)) {
      if (controller == ANIM_CONTROLLER_CAPTURED) readCaptured(c, kind, frms);
      else assertFailed("one controller kind per node", __FILE__, __LINE__);
    } else if (auto* l = dynamic_cast<CLinearController*>(part->ControllerData)) {
      if (controller == ANIM_CONTROLLER_LINEAR) readLinear(part, l, kind, frms);
      else assertFailed("one controller kind per node", __FILE__, __LINE__);
    }
  }

  template <class T>
  static bool prepare(TTrackArray<T>& track, std::uint32_t frms, const T& preset, const char* check) {
    // The first track of a kind sets the array size for good. A later one with a different count
    // is reported but does not resize it.
    if (track.GetTotalElements() == 0) return track.Allocate(frms, preset);
    if (frms != track.GetTotalElements()) assertFailed(check, __FILE__, __LINE__);
    return true;
  }

  void readCaptured(CCaptureController* c, TrackKind kind, std::uint32_t frms) {
    switch (kind) {
      case TrackKind::Position:
        prepare(c->TranslationData, frms, Vector3(0, 0, 0), "frms == Controller->TranslationData.GetTotalElements()");
        break;
      case TrackKind::Scale:
        prepare(c->ScaleData, frms, Vector3(1, 1, 1), "frms == Controller->ScaleData.GetTotalElements()");
        break;
      case TrackKind::Rotation:
        prepare(c->RotationData, frms, Quaternion(0, 0, 0, 1), "frms == Controller->RotationData.GetTotalElements()");
        break;
    }
    const char* p = line.get();
    for (std::uint32_t k = 0; k < frms; ++k) {
      const char* open = std::strchr(p, '[');
      const char* close = open ? std::strchr(open, ']') : nullptr;
      // Finding no closing bracket ends the reading; elements not filled keep their preset.
      if (!close) break;
      std::string& values = keyText;
      values.assign(open + 1, close);
      p = close + 1;
      if (kind == TrackKind::Rotation) {
        Quaternion* key = c->RotationData.NextFree();
        if (!key) continue;
        // Seeded from the preset element, so absent numbers keep the default. The file's w has the
        // opposite sign to the stored one: a preset w of 1 goes in as -1 and comes back as 1,
        // while a written 0.5 is stored as -0.5.
        float v[4] = {-key->w, key->x, key->y, key->z};  // w, x, y, z as written
        scanFloats(values.c_str(), 4, v);
        *key = Quaternion(v[1], v[2], v[3], -v[0]);
      } else {
        Vector3* key = kind == TrackKind::Position ? c->TranslationData.NextFree() : c->ScaleData.NextFree();
        if (!key) continue;
        float v[3] = {key->x, key->y, key->z};
        scanFloats(values.c_str(), 3, v);
        key->set(v[0], v[1], v[2]);
      }
    }
  }

  void readLinear(CAnimationNode* part, CLinearController* c, TrackKind kind, std::uint32_t frms) {
    switch (kind) {
      case TrackKind::Position:
        prepare(c->TranslationData, frms, TVectorKey{0, 0, 0, 0},
                "frms == Controller->TranslationData.GetTotalElements()");
        break;
      case TrackKind::Scale:
        prepare(c->ScaleData, frms, TVectorKey{1, 1, 1, 0}, "frms == Controller->ScaleData.GetTotalElements()");
        break;
      case TrackKind::Rotation:
        prepare(c->RotationData, frms, TRotationKey{0, 0, 0, 1, 0},
                "frms == Controller->RotationData.GetTotalElements()");
        break;
    }
    const char* p = line.get();
    for (std::uint32_t k = 0; k < frms; ++k) {
      const char* open = std::strchr(p, '[');
      const char* close = open ? std::strchr(open, ']') : nullptr;
      if (!close) break;
      // The time is everything before the bracket, read together with the values.
      std::string& text = keyText;
      // Joins the time and the bracket's content into one list: "960,[1,2,3]" becomes "960,1,2,3",
      // with a time of about 200 ms. The comma before the bracket is required, as scanFloats stops
      // without it.
      text.assign(p, open);
      text.append(open + 1, close);
      p = close + 1;
      // Skipped so that the next key's text begins with its time; the test keeps p from passing
      // the end of the line.
      if (*p) ++p;  // one separator
      float time = 0.0f;
      if (kind == TrackKind::Rotation) {
        TRotationKey* key = c->RotationData.NextFree();
        if (!key) continue;
        // Same order as the text: time, then w negated, then x, y, z.
        float v[5] = {key->time, -key->w, key->x, key->y, key->z};
        scanFloats(text.c_str(), 5, v);
        time = v[0] * kTicksToMs;
        *key = TRotationKey{v[2], v[3], v[4], -v[1], time};
      } else {
        TVectorKey* key = kind == TrackKind::Position ? c->TranslationData.NextFree() : c->ScaleData.NextFree();
        if (!key) continue;
        float v[4] = {key->time, key->x, key->y, key->z};
        scanFloats(text.c_str(), 4, v);
        time = v[0] * kTicksToMs;
        *key = TVectorKey{v[1], v[2], v[3], time};
      }
      // The latest key over all linear tracks of the node. GetMaxKeyTime takes the largest of
      // these across the tree, and Reset makes it the Duration when the root is linear.
      if (time > part->maxKeyTime) part->maxKeyTime = time;
    }
  }

  CAnimation& anim;
  CBaseFile file;
  std::unique_ptr<char[]> line;
  std::string keyText;  // one key's text, reused: files hold thousands of keys
};

// The reader lives only for this call. Nodes it added before a failure stay in the animation, and
// the constructor removes them when the result is not ANIM_LOAD_OK.
std::uint32_t CAnimation::Load(const char* fileName) {
  CAnimationFileReader reader(*this);
  return reader.Read(fileName);
}
