// Components: the manager's table and names, the type classification, the common keys,
// linking into trees, wake and sleep with their events, and the transform pass.
#include "ComponentFixture.h"
#include "support/AssertCapture.h"
#include "support/PlainComponent.h"
#include "ai/WorldMgr.h"
#include "ai/Component.h"

#include <cmath>

namespace component_test {

using namespace component_fixture;
using testing_support::AssertCapture;

namespace {

class ComponentTest : public ComponentWorld {};

// The lookup takes whole names, whatever their case: a shortened "Spawn" and a lengthened
// "Reenergiser2" both fail. Four of the five names share type 0x4000000; Spawner alone has its
// own.
TEST_F(ComponentTest, TheManagerKnowsFiveNamesIgnoringCaseOverThirtyTwoCharacters) {
  struct Case {
    const char* name;
    bool found;
    std::uint32_t typeId;
  };
  const Case cases[] = {
      {"Generic_Static_Object", true, 0x4000000}, {"Spawner", true, 0x4000001},
      {"Building_EF", true, 0x4000000},           {"building_isc", true, 0x4000000},
      {"REENERGISER", true, 0x4000000},           {"Reenergiser2", false, 0},
      {"Spawn", false, 0},
  };
  for (const Case& c : cases) {
    std::uint32_t typeId = 0;
    EXPECT_EQ(components->getTypeIdByName(c.name, &typeId), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(typeId, c.typeId) << c.name;
    }
  }
  TObjectDefinition d;
  components->getDefinition(&d, 1);
  EXPECT_EQ(d.typeId, 0x4000001u);
  EXPECT_STREQ(d.name, "Spawner");
  // d still holds the spawner's definition here, so the zero id and the empty name show that an
  // index past the last, 0 to 4 being in use, clears the record.
  components->getDefinition(&d, 5);
  EXPECT_EQ(d.typeId, 0u);
  EXPECT_STREQ(d.name, "");
  EXPECT_FALSE(components->addDefinition("Anything", &d));
}

// A handle is 0x04000000 with the slot number in its low bits. With 1024 slots the last one is
// 0x040003FF, which makes 0x04000400 the first handle outside the table.
TEST_F(ComponentTest, TheTableHoldsOneThousandTwentyFourAndReusesTheLowestFreeSlot) {
  std::uint32_t handle = 0;
  for (std::uint32_t i = 0; i < CComponentResourceManager::MAX_COMPONENTS; ++i) {
    ASSERT_TRUE(components->instantiateResource(CComponent::COMPONENT_SPAWNER, &handle, 1));
    ASSERT_EQ(handle, 0x04000000u | i);
  }
  EXPECT_FALSE(components->instantiateResource(CComponent::COMPONENT_SPAWNER, &handle, 1));
  EXPECT_TRUE(components->releaseResource(0x04000007));
  EXPECT_FALSE(components->releaseResource(0x04000007));  // already empty
  // Slot 7 is the one gap in a full table, so the new object must get exactly its handle.
  ASSERT_TRUE(components->instantiateResource(CComponent::COMPONENT_SPAWNER, &handle, 1));
  EXPECT_EQ(handle, 0x04000007u);
  CResource* r = nullptr;
  ASSERT_TRUE(components->acquireResource(handle, &r));
  EXPECT_EQ(static_cast<CGameObject*>(r)->getResourceHandle(), handle);
  AssertCapture capture;
  // Beyond the table: refused, not read past it.
  EXPECT_FALSE(components->acquireResource(0x04000400, &r));
  EXPECT_FALSE(components->releaseResource(0x04000400));
  EXPECT_TRUE(capture.sawMessage("bad resource handle 4000400"));
}

TEST_F(ComponentTest, OnlyKnownTypesAreClassifiedAndUnknownOnesReported) {
  AssertCapture capture;
  EXPECT_TRUE(CComponent::isComponent(0x4000000));
  EXPECT_TRUE(CComponent::isComponent(0x4000001));
  // 0x100000A is the collision test object: a known object, quietly not a component.
  for (std::uint32_t quiet : {0x1000000u, 0x1000007u, 0x1000009u, 0x100000Au, 0x100000Bu, 0x2000000u, 0x2000002u,
                              0x2000004u, 0x200000Du, 0x6000001u, 0x6000006u})
    EXPECT_FALSE(CComponent::isComponent(quiet)) << std::hex << quiet;
  // Checked before the unknown ids below, so that any report up to here must come from a known
  // type.
  EXPECT_EQ(capture.count(), 0u);
  EXPECT_FALSE(CComponent::isComponent(0x2000003));
  // The report prints the id in decimal: 0x2000003 is 33554432 + 3.
  EXPECT_TRUE(capture.sawMessage("unknown object type 33554435"));
  EXPECT_FALSE(CComponent::isComponent(0x1000008));
  EXPECT_TRUE(capture.sawMessage("unknown object type 16777224"));
}

TEST_F(ComponentTest, MissingCommonKeysFailTheObject) {
  for (const char* key : {"Team", "Permanently_active", "Position", "Control_Parent"}) {
    SpawnerKeys k;
    std::string text = spawnerText(k);
    // The newline before and the tab after make the whole key match, so that Position does not
    // find Position_Parent.
    const std::size_t at = text.find(std::string("\n") + key + "\t");
    ASSERT_NE(at, std::string::npos) << key;
    // Removes the key's line with its own newline and leaves the newline before it: with at = 10
    // and the line ending at 20, characters 11 to 20 go, ten in all.
    text.erase(at + 1, text.find('\n', at + 1) - at);
    EXPECT_EQ(create<CSpawner>("Spawner", text), nullptr) << key;
  }
}

TEST_F(ComponentTest, ParentsLinkTreesAndAControlParentAloneDoesNotCarryPosition) {
  SpawnerKeys rootKeys;
  rootKeys.name = "root";
  rootKeys.position = "100, 200, 5";
  SpawnerKeys carried;
  carried.name = "carried";
  carried.positionParent = carried.controlParent = "root";
  carried.permanentlyActive = 0;
  carried.position = "10, 0, 3";
  SpawnerKeys woken;
  woken.name = "woken";
  woken.controlParent = "root";
  woken.permanentlyActive = 0;
  woken.position = "7, 8, 2";
  CSpawner* root = spawner(rootKeys);
  CSpawner* a = spawner(carried);
  CSpawner* b = spawner(woken);
  ASSERT_TRUE(root && a && b);
  // The link flags are known once the object is created; the parent pointers and child lists are
  // filled by postLoad, which here runs when all three names exist.
  EXPECT_TRUE(a->d_isPositionLinked && a->d_isControlLinked);
  EXPECT_FALSE(b->d_isPositionLinked);
  EXPECT_TRUE(b->d_isControlLinked);
  for (CSpawner* s : {root, a, b}) s->postLoad();
  ASSERT_EQ(root->d_children.size(), 2u);
  EXPECT_EQ(root->d_children[0], a);  // in the order they were linked
  EXPECT_EQ(b->getParentComponent(), root);
  EXPECT_EQ(b->rootHandle(), root->getResourceHandle());

  getWorldMgr()->d_updateCount = 3;
  // Called on one child, the pass still places its sibling a, since it works from the root of the
  // tree downwards.
  b->updatePositionTree(false);
  Vector3 p;
  ASSERT_TRUE(a->GetCurrentPosition(p));
  // Parent plus offset, as nothing is turned: 100 + 10 = 110 and 5 + 3 = 8.
  EXPECT_FLOAT_EQ(p.x, 110.0f);
  EXPECT_FLOAT_EQ(p.z, 8.0f);
  ASSERT_TRUE(b->GetCurrentPosition(p));
  EXPECT_FLOAT_EQ(p.x, 7.0f);  // where it stands on its own
  EXPECT_FLOAT_EQ(p.y, 8.0f);

  // Waking the root reaches both control-linked children.
  EXPECT_TRUE(root->d_isAwake);
  // Put to sleep first, so that being awake afterwards is the result of wakeChildren and not left
  // over.
  root->sleepChildren(false);
  root->wakeChildren(false);
  EXPECT_TRUE(a->d_isAwake && b->d_isAwake);
}

TEST_F(ComponentTest, DifferentParentsAreReportedAndAMissingParentLeavesARoot) {
  SpawnerKeys p1, p2, child, orphan;
  p1.name = "p1";
  p2.name = "p2";
  child.name = "child";
  child.positionParent = "p1";
  child.controlParent = "p2";
  orphan.name = "orphan";
  orphan.positionParent = "nobody";
  AssertCapture capture;
  CSpawner* a = spawner(p1);
  spawner(p2);
  CSpawner* c = spawner(child);
  CSpawner* o = spawner(orphan);
  ASSERT_TRUE(a && c && o);
  // Reported while the object is created, before postLoad. Of the two parents named, the position
  // parent becomes the tree parent.
  EXPECT_TRUE(capture.sawMessage("object child has different control and position parents"));
  c->postLoad();
  o->postLoad();
  EXPECT_EQ(c->getParentComponent(), a);
  EXPECT_TRUE(capture.sawMessage("Spawner orphan: Position_Parent nobody: Cannot find pos/ctl parent, no object has "
                                 "this name; the object stands on its own"));
  EXPECT_EQ(o->d_pParent, nullptr);
}

TEST_F(ComponentTest, ALinkThatWouldCloseACycleIsRefused) {
  SpawnerKeys a, b;
  a.name = "a";
  a.positionParent = "b";
  b.name = "b";
  b.positionParent = "a";
  CSpawner* sa = spawner(a);
  CSpawner* sb = spawner(b);
  ASSERT_TRUE(sa && sb);
  AssertCapture capture;
  // a links under b first, which leaves b as the root; b's own request for a is then the one that
  // would close the ring. The names are resolved here rather than at creation, since b did not
  // exist yet when a was created.
  sa->postLoad();
  sb->postLoad();
  EXPECT_EQ(sa->getParentComponent(), sb);
  EXPECT_EQ(sb->d_pParent, nullptr);
  EXPECT_TRUE(capture.sawMessage("Spawner b: Position_Parent a: bad hierarchy in model, the link would close a cycle; "
                                 "the object stands on its own"));
  getWorldMgr()->d_updateCount = 1;
  sa->updatePositionTree(true);  // ends: the tree has a root
}

// Nodes linked by hand: the transform pass against the numbers of a row-vector model.
class TransformTest : public ComponentWorld {
 protected:
  // Both directions must be set: the pass climbs by d_pParent and descends by d_children. The
  // nodes are locals, and a child declared after its parent is destroyed before it, so a test
  // clears the child lists at its end to leave no pointer to a dead node.
  void link(PlainComponent& parent, PlainComponent& child) {
    child.d_pParent = &parent;
    parent.d_children.push_back(&child);
  }
};

TEST_F(TransformTest, ChildrenFollowTheParentsRotationAndAreComputedOncePerUpdate) {
  PlainComponent root, mid, leaf;
  link(root, mid);
  link(mid, leaf);
  root.transform.position = Vector3(10.0f, 20.0f, 30.0f);
  eulerXYZToMatrix(0.0f, 0.0f, 1.5707964f, root.transform.rotation);  // a quarter turn about z
  mid.d_localOffset = Vector3(5.0f, 0.0f, 0.0f);
  eulerXYZToMatrix(0.0f, 0.0f, 1.5707964f, mid.d_localRotation);
  leaf.d_localOffset = Vector3(1.0f, 2.0f, 0.0f);
  root.transform.scale = Vector3(2.0f, 2.0f, 2.0f);

  getWorldMgr()->d_updateCount = 5;
  leaf.updatePositionTree(false);
  // Row vector times rotation: a quarter turn about z is clockwise seen from above, so the
  // offset (5,0,0) becomes (0,-5,0); the leaf's offset is turned half a turn, (1,2,0) -> (-1,-2,0).
  EXPECT_NEAR(mid.transform.position.x, 10.0f, 1e-4f);
  EXPECT_NEAR(mid.transform.position.y, 15.0f, 1e-4f);
  EXPECT_NEAR(leaf.transform.position.x, 9.0f, 1e-4f);
  EXPECT_NEAR(leaf.transform.position.y, 13.0f, 1e-4f);
  // The scale is handed down from the root, but it does not stretch the offsets: mid lies 5 from
  // the root, not 10.
  EXPECT_FLOAT_EQ(leaf.transform.scale.x, 2.0f);
  EXPECT_EQ(root.d_updateStamp, 5);

  // Same update: a second call changes nothing even when the parent moved.
  root.transform.position.x = 1000.0f;
  mid.updatePositionTree(false);
  EXPECT_NEAR(leaf.transform.position.x, 9.0f, 1e-4f);
  mid.updatePositionTree(true);  // forced
  // The forced pass recomputes from mid down: mid lands at 1000 and the leaf one less.
  EXPECT_NEAR(leaf.transform.position.x, 999.0f, 1e-3f);
  // Before the first world update every call recomputes.
  getWorldMgr()->d_updateCount = 0;
  root.transform.position.x = 0.0f;
  leaf.updatePositionTree(false);
  leaf.updatePositionTree(false);
  EXPECT_NEAR(leaf.transform.position.x, -1.0f, 1e-4f);
  root.d_children.clear();
  mid.d_children.clear();
}

TEST_F(TransformTest, WakeAndSleepReachOnlyControlLinkedChildrenUnlessForced) {
  PlainComponent root, linked, loose;
  link(root, linked);
  link(root, loose);
  loose.d_isControlLinked = false;
  root.wakeChildren(false);
  EXPECT_TRUE(linked.d_isAwake);
  EXPECT_FALSE(loose.d_isAwake);
  root.wakeChildren(true);
  EXPECT_TRUE(loose.d_isAwake);
  // d_keepAwake outranks even a forced sleep.
  linked.d_keepAwake = true;
  root.sleepChildren(true);
  EXPECT_TRUE(linked.d_isAwake);  // kept awake
  EXPECT_FALSE(loose.d_isAwake);
  // The flag follows the last call made on the root and not the children's state, as linked is
  // still awake here.
  EXPECT_FALSE(root.d_childrenAwake);
  root.d_children.clear();
}

TEST_F(ComponentTest, WakeupAndGotosleepEventsReachTheirRecipients) {
  SpawnerKeys sender, listener;
  sender.name = "sender";
  sender.permanentlyActive = 0;
  sender.onWakeup = {"listener"};
  sender.onGotosleep = {"listener"};
  listener.name = "listener";
  listener.permanentlyActive = 0;
  listener.inputWakeup = 1;
  listener.inputGotosleep = 1;
  CSpawner* s = spawner(sender);
  CSpawner* l = spawner(listener);
  ASSERT_TRUE(s && l);
  ASSERT_NE(s->getMssgHandler(), nullptr);

  // The qualified call runs the base class code itself and passes by whatever CSpawner overrides.
  s->CComponent::wakeUp(false);  // no control parent: nothing, no event
  EXPECT_FALSE(s->d_isAwake);
  EXPECT_FALSE(l->d_isAwake);
  s->CComponent::wakeUp(true);
  EXPECT_TRUE(s->d_isAwake);
  EXPECT_TRUE(l->d_isAwake);  // the listener's script wake-up
  EXPECT_TRUE(l->d_keepAwake);

  s->d_keepAwake = true;
  s->CComponent::goToSleep(true);
  EXPECT_TRUE(s->d_isAwake);  // kept awake, but the event still goes out
  EXPECT_FALSE(l->d_isAwake);
  // The event also clears the listener's d_keepAwake, which its wake-up had set, so it sleeps; the
  // sender's flag was set by hand and still holds.
  EXPECT_FALSE(l->d_keepAwake);
}

TEST_F(ComponentTest, AFullEventTableRegistersNothingAndTheObjectLives) {
  CEvents::clearAll();
  CEvents::initialise(1);
  // Takes the table's one record, so the spawner's OnWakeup list finds none free: it gets no
  // handler but is created all the same.
  ASSERT_NE(CEvents::allocate(0x01000999), nullptr);  // the only record
  SpawnerKeys k;
  k.onWakeup = {"someone"};
  AssertCapture capture;
  CSpawner* s = spawner(k);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getMssgHandler(), nullptr);
}

}  // namespace

}  // namespace component_test
