// The fired element as a game object and its two kinds: beams cut at what they meet and
// bounded by their durations, projectile rays and fades, the team rules of canDamage, hits,
// explosions, the own-team wait, the expiry callback, the expire effects' box, contact
// surfaces and effects, launch effects, and everything given back when elements end.
#include "ElementFlightFixture.h"

#include "support/NullTree.h"
#include "ai/Animal.h"
#include "ai/AnimalResourceManager.h"
#include "ai/AnimalTypes.h"
#include "weapons/TargetObjectsBuffer.h"
#include "ai/WorldMgr.h"

#include <cmath>

namespace element_test::element_object_test {
namespace {

using testing_support::AssertCapture;

// Does what the fixture's step does, update first and then animate, but for a chosen time. Ticking
// one millisecond at a time lets a test see on which millisecond a duration ends, which 20 ms
// steps would hide.
void stepFor(WeaponElement* w, std::uint32_t ms) {
  w->update(ms);
  w->animate(ms);
}


// The sphere's centre is 30 away and its radius 5, so the contact lies 25 along the beam. The ray
// is expected to be 27.5 long, reaching 2.5 past the contact point and into the wall. This is
// checked before the first step, so the cut has to be made while the shot is being created.
TEST_F(ElementFlightTest, ABeamIsCutAtTheObjectItMeetsAndCollidesOnlyForItsCollisionDuration) {
  auto* e = makeDefinition<Element_INSTANT, InstantController>();
  e->BurstDuration = 500;
  e->CollisionDuration = 200;
  e->CollisionLength = 100.0f;
  Body* wall = spawn(COMPONENT_GENERIC_STATIC, Vector3(130.0f, 100.0f, 100.0f));
  ASSERT_NE(wall, nullptr);
  // The wall is the one object of the weapon's target list: a sphere of radius 5 met at x 125.
  TargetObjectsBuffer list;
  list.insertSorted(wall->getResourceHandle(), 900);
  // The targeting borrows the address of a local. The list has to outlive the element and the
  // definition, which is why e->release() comes before the end of the scope.
  e->controller->targeting->targetBuffer = &list;
  WeaponElement* w = fire(e, Vector3(100.0f, 100.0f, 100.0f), Vector3(1.0f, 0.0f, 0.0f));
  ASSERT_NE(w, nullptr);
  auto* ray = dynamic_cast<CCollisionRay*>(w->d_pCollisionObject);
  ASSERT_NE(ray, nullptr);
  ElementDrawData* d = w->getDrawData();
  EXPECT_NEAR(ray->length, 27.5f, 1e-3f);
  EXPECT_NEAR(d->contactPoint.x, 125.0f, 1e-3f);
  EXPECT_EQ(d->hitObjectHandle, wall->getResourceHandle());
  // Both limits are inclusive: at age 200 the beam still collides and at 201 it doesn't; at 500 it
  // is still kept and at 501 it is queued. The length has to hold throughout, also after collision
  // is switched off.
  for (std::uint32_t age = 1; age <= 501; ++age) {
    stepFor(w, 1);
    ASSERT_NEAR(ray->length, 27.5f, 1e-3f) << age;
    ASSERT_EQ(w->d_collisionFlags.d_collidable, age <= 200) << age;
    ASSERT_EQ(w->d_queuedForDeletion, age > 500) << age;
  }
  // Being queued doesn't delete the beam. The manager removes it in its own update, so the live
  // count is read after that.
  objects->update();
  EXPECT_EQ(sample->getNumLive(), 0u);
  e->release();
}

// Fired straight down from 40 above a ground at 0, so the beam of 100 has to shrink to about 40.
// The length gets a tolerance of a whole unit, while the contact point has to lie on the ground to
// a thousandth.
TEST_F(ElementFlightTest, ABeamStopsAtTheGroundWhereNoObjectIsNearer) {
  setGround(0.0f, 0.0f, 0.0f);
  auto* e = makeDefinition<Element_INSTANT, InstantController>();
  e->BurstDuration = 100;
  e->CollisionLength = 100.0f;
  WeaponElement* w = fire(e, Vector3(1000.0f, 1000.0f, 40.0f), Vector3(0.0f, 0.0f, -1.0f));
  ASSERT_NE(w, nullptr);
  auto* ray = static_cast<CCollisionRay*>(w->d_pCollisionObject);
  ElementDrawData* d = w->getDrawData();
  EXPECT_TRUE(d->groundContact);
  EXPECT_NEAR(ray->length, 40.0f, 1.0f);
  EXPECT_NEAR(d->contactPoint.z, 0.0f, 1e-3f);
  EXPECT_FLOAT_EQ(d->contactNormal.z, 1.0f);
  objects->releaseAllObjects();
  e->release();
}

TEST_F(ElementFlightTest, ABeamsFadeStaysWithinTheMaterialsAlphaRange) {
  auto* e = makeDefinition<Element_INSTANT, InstantController>();
  struct Case {
    std::uint32_t begin, burst, age;
    float fade;
  };
  // The fade is the share of the time from begin to the burst's end that has passed, clamped to
  // 0..1. For {100, 500, 300} it is 200 / 400 = 0.5; for {100, 500, 700} it would be 600 / 400 and
  // is held at 1.
  const Case cases[] = {
      {100, 500, 100, 0.0f}, {100, 500, 300, 0.5f}, {100, 500, 700, 1.0f},
      // A burst that ends before its fade begins is faded out at once, never beyond.
      {500, 500, 501, 1.0f}, {600, 500, 601, 1.0f}, {600, 500, 600, 0.0f},
  };
  for (const Case& c : cases) {
    // For a beam, FadeOutDuration acts as the age at which the fade begins, and BurstDuration as
    // the age at which it is complete. On a projectile's model the same name is a length of time
    // counted from BeginFadeOut.
    e->FadeOutDuration = c.begin;
    e->BurstDuration = c.burst;
    EXPECT_FLOAT_EQ(e->fadeAt(c.age), c.fade) << c.begin << " " << c.burst << " " << c.age;
  }
  // Drawn at those ages, no alpha outside 0..255 reaches the material.
  e->BurstDuration = 500;
  // The fade would begin at 600, after the burst's end at 500, so the span between them is
  // negative. Ages 601 and 900 then draw the case where an unclamped fade would give an alpha out
  // of range.
  e->FadeOutDuration = 600;
  WeaponElement* w = fire(e, Vector3(100.0f, 100.0f, 100.0f), Vector3(1.0f, 0.0f, 0.0f));
  ASSERT_NE(w, nullptr);
  AssertCapture asserts;
  for (std::uint32_t age : {0u, 601u, 900u}) {
    // The age is written straight into the draw data. Stepping the beam there would take it past
    // its burst and queue it for deletion before it could be drawn.
    w->getDrawData()->elementAge = age;
    w->render();
  }
  EXPECT_EQ(asserts.count(), 0u);
  objects->releaseAllObjects();
  e->release();
}

// The ray's length is the larger of CollisionMinLength and the distance flown in a step. At 100
// per second a step of 20 ms covers 2, so the minimum of 5 holds; at 600 it covers 12, and the ray
// grows to that so no gap is left between two steps.
TEST_F(ElementFlightTest, AProjectileRayCoversItsLastStepAndItsModelFadesOut) {
  struct Case {
    float speed, length;
  };
  for (const Case& c : {Case{100.0f, 5.0f}, Case{600.0f, 12.0f}}) {
    Element_PROJECTILE* e = makeProjectile(c.speed);
    e->collisionPrimitive = WeaponElementDef::PRIMITIVE_RAY;
    e->CollisionMinLength = 5.0f;
    WeaponElement* w = fire(e, Vector3(100.0f, 100.0f, 100.0f), Vector3(1.0f, 0.0f, 0.0f));
    ASSERT_NE(w, nullptr);
    auto* ray = dynamic_cast<CCollisionRay*>(w->d_pCollisionObject);
    ASSERT_NE(ray, nullptr);
    // The ray holds the address of the element's previous position, not a copy. It therefore
    // starts where the last step started without being told, and depends on the draw data staying
    // alive.
    EXPECT_EQ(ray->position, &w->getDrawData()->previousPosition);
    step(w);
    EXPECT_NEAR(ray->length, c.length, 1e-2f) << c.speed;
    objects->releaseAllObjects();
    e->release();
  }
  Element_PROJECTILE* e = makeProjectile(10.0f);
  e->FadeOutModel = true;
  // The model is opaque up to age 1000 and gone at 1500. At 1250 half the fade has passed: 255 *
  // 0.5 = 127.5, cut to 127. Later ages stay at 0 instead of wrapping round.
  e->BeginFadeOut = 1000;
  e->FadeOutDuration = 500;
  WeaponElement* w = fire(e, Vector3(100.0f, 100.0f, 100.0f), Vector3(1.0f, 0.0f, 0.0f));
  ASSERT_NE(w, nullptr);
  for (auto [age, alpha] : {std::pair{0u, 255}, {1000u, 255}, {1250u, 127}, {1500u, 0}, {4000u, 0}}) {
    EXPECT_EQ(e->modelAlphaAt(age), alpha) << age;
    w->getDrawData()->elementAge = age;
    w->render();
    EXPECT_EQ(w->getDrawData()->modelInstance->alpha, alpha) << age;
  }
  objects->releaseAllObjects();
  e->release();
}

// What the contact tests sweep an element over is the flight of its next step, whatever its
// speed (a speed per second taken as a step's motion reached 30 steps ahead).
TEST_F(ElementFlightTest, AnElementsStepMotionIsTheFlightOfItsNextStep) {
  // At 20 ms a step the two speeds give motions of 2 and 18. The direction (0.6, 0.8, 0) has
  // length 1, so the flight isn't scaled by it.
  for (const float speed : {100.0f, 900.0f}) {
    Element_PROJECTILE* e = makeProjectile(speed);
    WeaponElement* w = fire(e, Vector3(100.0f, 100.0f, 100.0f), Vector3(0.6f, 0.8f, 0.0f));
    ASSERT_NE(w, nullptr);
    step(w);
    // The motion has to be read before the second step, since it is a forecast of that step and is
    // compared with the distance then flown.
    const Vector3 motion = w->getStepMotion();
    const Vector3 before = w->getDrawData()->position;
    step(w);
    const Vector3 flown = w->getDrawData()->position - before;
    EXPECT_NEAR(motion.length(), speed * STEP_MS / 1000.0f, 1e-2f) << speed;
    EXPECT_NEAR((motion - flown).length(), 0.0f, 1e-2f) << speed;
    objects->releaseAllObjects();
    e->release();
  }
}

// The shot takes team 3 from the owner handle given to fire, and canDamage then judges the other
// object against that owner and team. Hurting the owner takes either a contact weapon, or
// ExpireHurtsSelf together with an expired shot; neither half of the second pair is enough alone.
TEST_F(ElementFlightTest, CanDamageFollowsOwnerTeamAndExpiryRules) {
  Body* owner = spawn(0x02000001, Vector3(0.0f, 0.0f, 0.0f), 3);
  Body* friendOf = spawn(0x02000004, Vector3(50.0f, 0.0f, 0.0f), 3);
  Body* enemy = spawn(0x02000004, Vector3(60.0f, 0.0f, 0.0f), 4);
  ASSERT_TRUE(owner && friendOf && enemy);
  struct Case {
    const char* name;
    Body* other;
    std::int32_t canHurtTeam, gsoContact;
    bool expired, hurtsSelf;
    bool expect;
  };
  const Case cases[] = {
      {"an enemy", enemy, 0, 0, false, false, true},
      {"a teammate", friendOf, 0, 0, false, false, false},
      {"a teammate with CanHurtTeam", friendOf, 1, 0, false, false, true},
      {"the owner", owner, 0, 0, false, false, false},
      {"the owner by a contact weapon", owner, 0, 1, false, false, true},
      {"the owner, ExpireHurtsSelf but flying", owner, 0, 0, false, true, false},
      {"the owner, ExpireHurtsSelf and expired", owner, 0, 0, true, true, true},
      {"the owner, expired without ExpireHurtsSelf", owner, 0, 0, true, false, false},
      {"nothing behind the handle", nullptr, 0, 0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Element_PROJECTILE* e = makeProjectile(10.0f);
    e->CanHurtTeam = c.canHurtTeam;
    e->GSOContactWeapon = c.gsoContact;
    e->expireEffect->expireHurtsSelf = c.hurtsSelf;
    WeaponElement* w = fire(e, Vector3(10.0f, 10.0f, 10.0f), Vector3(1.0f, 0.0f, 0.0f), owner->getResourceHandle());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->d_team, 3);
    // Expiry is set by hand, so the rule is tested without flying the shot or running its expire
    // effect.
    w->getDrawData()->expired = c.expired;
    // With no body given, 0x0200003F stands in: a handle in the animals' range that none of the
    // three spawned bodies is expected to hold. A handle that leads to no object has to answer
    // false.
    EXPECT_EQ(w->canDamage(c.other ? c.other->getResourceHandle() : 0x0200003Fu), c.expect);
    objects->releaseAllObjects();
    e->release();
  }
}

// The root stands far off at 500 while the part is where the shot is. A hit recorded on the root
// therefore shows that the parent link was followed, not that the root was touched. The collision
// callback still goes to the part itself.
TEST_F(ElementFlightTest, HitsGoToTheRootComponentNeverToTheOwnerAndCarryTheContactDamage) {
  Body* owner = spawn(0x02000001, Vector3(200.0f, 100.0f, 100.0f), 3);
  Body* root = spawn(COMPONENT_GENERIC_STATIC, Vector3(500.0f, 500.0f, 500.0f), 4);
  Body* part = spawn(COMPONENT_GENERIC_STATIC, Vector3(100.0f, 100.0f, 100.0f), 4);
  part->d_pParent = root;
  Element_PROJECTILE* e = makeProjectile(10.0f);
  e->damage.ImpactDamage = 7.9f;
  e->damage.Incendiary = 3.0f;
  e->expireEffect->expireOnContact = true;

  // Not the owner: the part's root takes the hit, and the shot stops.
  WeaponElement* w = fire(e, Vector3(103.0f, 100.0f, 100.0f), Vector3(1.0f, 0.0f, 0.0f), owner->getResourceHandle());
  ASSERT_NE(w, nullptr);
  // Contact damage is a whole number with the fraction dropped, so an ImpactDamage of 7.9 gives 7,
  // not 8.
  EXPECT_EQ(w->getContactDamage(), 7);
  w->onContact(part);
  ElementDrawData* d = w->getDrawData();
  EXPECT_TRUE(d->hitThisStep);
  EXPECT_EQ(d->hitObjectHandle, root->getResourceHandle());
  EXPECT_EQ(part->calledBackBy, std::vector<CGameObject*>{w});
  EXPECT_TRUE(w->isStopped());
  // The flag starts out set and is cleared by the first contact, so false here means that a
  // contact has been handled.
  EXPECT_FALSE(d->firstContact);
  DamageRecord record;
  ASSERT_TRUE(w->getDamageRecord(&record));
  EXPECT_FLOAT_EQ(record.Incendiary, 3.0f);

  // The owner in the way: called back, but no hit.
  WeaponElement* mine = fire(e, Vector3(202.0f, 100.0f, 100.0f), Vector3(1.0f, 0.0f, 0.0f), owner->getResourceHandle());
  mine->onContact(owner);
  EXPECT_FALSE(mine->getDrawData()->hitThisStep);
  EXPECT_FALSE(mine->isStopped());
  // One callback is the whole count: the earlier shot touched the part, and its owner wasn't told
  // of that.
  EXPECT_EQ(owner->calledBackBy.size(), 1u);

  // Damage switched off: a contact deals nothing and no record is handed out.
  getWorldMgr()->setDamageEnabled(false);
  WeaponElement* off = fire(e, Vector3(103.0f, 100.0f, 100.0f), Vector3(1.0f, 0.0f, 0.0f), owner->getResourceHandle());
  off->onContact(part);
  EXPECT_EQ(off->getContactDamage(), 0);
  EXPECT_FALSE(off->getDamageRecord(&record));
  getWorldMgr()->setDamageEnabled(true);

  // Coincident centres: the shot is lifted a little before the test.
  WeaponElement* same = fire(e, Vector3(100.0f, 100.0f, 100.0f), Vector3(1.0f, 0.0f, 0.0f), owner->getResourceHandle());
  same->onContact(part);
  EXPECT_TRUE(same->getDrawData()->hitThisStep);
  EXPECT_FLOAT_EQ(same->getDrawData()->contactNormal.z, 1.0f);
  objects->releaseAllObjects();
  e->release();
}

// The effect is driven directly with hand-made draw data and needs no fired element. The radius is
// maxRadius times the share of timeToMaxRadius passed since expiryStartTime: at age 1250 that is
// 250 / 500 of 100, so 50.
TEST_F(ElementFlightTest, TheExplosionSphereGrowsToItsRadiusAndIsGoneTheStepAfter) {
  CCollisionSphere sphere;
  ElementDrawData d{};
  d.ExplosionObj = &sphere;
  d.expiryStartTime = 1000;
  ExplodeExpireEffect* boom = new ExplodeExpireEffect;
  boom->maxRadius = 100.0f;
  struct Case {
    std::uint32_t growth, age;
    float radius;
    bool finished;
  };
  // The full radius is kept for the step that reaches it, and the next step sets it to 0 and
  // reports the end. With no growth time the sphere is full at once, at age 1000. Age 900 lies
  // before the expiry, where an unsigned difference would wrap to a huge age; the radius has to be
  // 0 with the effect unfinished.
  const Case cases[] = {{500, 1250, 50.0f, false}, {500, 1500, 100.0f, false}, {500, 1520, 0.0f, true},
                        {0, 1000, 100.0f, false},  {0, 1020, 0.0f, true},     {500, 900, 0.0f, false}};
  for (const Case& c : cases) {
    boom->timeToMaxRadius = c.growth;
    // One draw data serves the whole table, so the flag is cleared before each update; otherwise a
    // finished case would carry over into the next.
    d.expireFinished = false;
    boom->update(c.age, &d);
    EXPECT_FLOAT_EQ(sphere.radius, c.radius) << c.growth << " " << c.age;
    EXPECT_EQ(d.expireFinished, c.finished) << c.growth << " " << c.age;
  }
  delete boom;
}

// With its model, or without one (a weapon file without an Appearance block): either shot
// flies with its own shape and explodes through its sphere.
TEST_F(ElementFlightTest, AnExplodingShotCollidesThroughItsSphereWithTheExplosionDamage) {
  for (const std::uint32_t model : {0x83000001u, 0u}) {
    SCOPED_TRACE(model);
    Element_PROJECTILE* e = makeProjectile(100.0f);
    e->modelTypeId = model;
    // makeProjectile has already put an effect here and the definition holds it by plain pointer,
    // so it has to be deleted before it is replaced.
    delete e->expireEffect;
    auto* boom = new ExplodeExpireEffect;
    boom->maxRadius = 40.0f;
    boom->timeToMaxRadius = 100;
    e->expireEffect = boom;
    e->expireEffect->expireOnGroundContact = false;
    // A shot expires when its age is past its limit, not on reaching it. Steps end at 20, 40 and
    // 60, so a limit of 40 takes effect at 60.
    e->ExpireOnTimeMin = e->ExpireOnTimeMax = 40;
    e->damage.ImpactDamage = 5.0f;
    e->damage.MaxDamageValue = 90.0f;
    WeaponElement* w = fire(e, Vector3(100.0f, 100.0f, 100.0f), Vector3(1.0f, 0.0f, 0.0f));
    ASSERT_NE(w, nullptr);
    ElementDrawData* d = w->getDrawData();
    ASSERT_NE(d->ExplosionObj, nullptr);
    // Kept because expiry puts the explosion sphere in d_pCollisionObject. The pointer is needed
    // afterwards to show that the flight shape and the sphere are two objects.
    CCollisionObject* own = w->d_pCollisionObject;
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(d->modelInstance != nullptr, model != 0);
    EXPECT_EQ(w->getContactDamage(), 5);
    for (int i = 0; i < 3; ++i) step(w);  // expires at age 60
    EXPECT_TRUE(d->expired);
    EXPECT_EQ(w->d_pCollisionObject, d->ExplosionObj);
    EXPECT_EQ(w->getContactDamage(), 90);
    EXPECT_NE(own, d->ExplosionObj);
    const Vector3 where = d->contactPoint;
    // The explosion starts at age 60, is full at 160 and is over at 180, six steps on. The bound
    // of ten leaves room and still ends the loop if the effect doesn't finish.
    for (int i = 0; i < 10 && !w->d_queuedForDeletion; ++i) step(w);
    EXPECT_TRUE(d->expireFinished);
    EXPECT_TRUE(w->d_queuedForDeletion);
    EXPECT_FLOAT_EQ(d->position.x, where.x);  // halted where it expired
    w->update(STEP_MS);
    EXPECT_EQ(w->getContactDamage(), 0);
    objects->update();
    // Both shapes have to be returned, including the flight shape that the element no longer has
    // in d_pCollisionObject.
    EXPECT_EQ(collision->getNumCollisionObjects() + collision->getNumCollisionSpheres(), 0u);
    e->release();
  }
}

// A landscape whose near-query reports the given objects within the radius.
class NearTree : public testing_support::NullTree {
 public:
  // Distance is measured from centre to centre, and objects are reported in list order whatever
  // their team or state, so that choice is left to the callback. A false from the callback ends
  // the search.
  void forEachObjectNear(CGameObjectManager*, CGameObject* object, float radius, ObjectNearCallback callback,
                         void* context) override {
    Vector3 p;
    object->GetCurrentPosition(p);
    for (CGameObject* o : near) {
      Vector3 q;
      o->GetCurrentPosition(q);
      if ((q - p).length() <= radius && !callback(o->getResourceHandle(), 0, Vector3(), context)) return;
    }
  }
  std::vector<CGameObject*> near;
};

TEST_F(ElementFlightTest, EnsureTeamSafetyWaitsWhileATeammateIsWithinTheBlast) {
  NearTree tree;
  getProjData()->setTree(&tree);
  // With speed 0 the shot stays at x 100, so the teammate stays 30 away, inside the blast of 50,
  // however long the wait lasts.
  Element_PROJECTILE* e = makeProjectile(0.0f);
  delete e->expireEffect;
  auto* boom = new ExplodeExpireEffect;
  boom->maxRadius = 50.0f;
  boom->timeToMaxRadius = 20;
  boom->ensureTeamSafety = true;
  boom->expireOnGroundContact = false;
  e->expireEffect = boom;
  // The shot is fired without an owner handle, so its team has to come from the definition.
  e->ownerTeam = 3;
  e->ExpireOnTimeMin = e->ExpireOnTimeMax = 40;
  Body* mate = spawn(0x02000004, Vector3(130.0f, 100.0f, 100.0f), 3);
  Body* foe = spawn(0x02000004, Vector3(110.0f, 100.0f, 100.0f), 4);
  mate->d_enabled = foe->d_enabled = true;
  // The enemy is both first in the list and nearer. The search has to go on past it to find the
  // teammate.
  tree.near = {foe, mate};
  WeaponElement* w = fire(e, Vector3(100.0f, 100.0f, 100.0f), Vector3(1.0f, 0.0f, 0.0f));
  ASSERT_NE(w, nullptr);
  ElementDrawData* d = w->getDrawData();
  // Six steps bring the age to 120, three times the limit of 40, so what keeps the shot from
  // expiring is the teammate.
  for (int i = 0; i < 6; ++i) step(w);
  EXPECT_FALSE(d->expired);  // the teammate 30 away holds it
  mate->d_enabled = false;    // an inactive teammate does not
  step(w);
  EXPECT_TRUE(d->expired);
  // The wait rewrites the limit: expiryTime becomes 140, the age of the seventh step at which the
  // shot goes off, instead of the 40 it was given.
  EXPECT_EQ(d->expiryTime, 140u);
  EXPECT_EQ(d->expiryStartTime, 140u);
  // The tree is a local whose address was handed to the project data, so it is taken out again
  // before the objects are released and the tree goes out of scope.
  getProjData()->setTree(nullptr);
  objects->releaseAllObjects();
  e->release();
}

// The callback is a plain function with no context argument, so its results are gathered here.
// Records are copied, as the pointer is given for the call alone. The list outlives a single case
// and has to be cleared before the next.
std::vector<ExpiryRecord> g_expiries;
void recordExpiry(void* record) { g_expiries.push_back(*static_cast<ExpiryRecord*>(record)); }

// A report needs element index 0 and a model that doesn't fade out; the other two cases each break
// one of these. The life of 10 ms ends within the first step, at x 100 + 100 * 0.02 = 102.
TEST_F(ElementFlightTest, TheFirstElementOfAWeaponReportsItsExpiry) {
  struct Case {
    std::int32_t elementIndex;
    bool fadeOut;
    bool reported;
  };
  for (const Case& c : {Case{0, false, true}, Case{1, false, false}, Case{0, true, false}}) {
    g_expiries.clear();
    Element_PROJECTILE* e = makeProjectile(100.0f);
    e->ExpireOnTimeMin = e->ExpireOnTimeMax = 10;
    e->expiryCallback = recordExpiry;
    e->expiryCallbackValue = 77;
    e->elementIndex = c.elementIndex;
    e->FadeOutModel = c.fadeOut;
    WeaponElement* w = fire(e, Vector3(100.0f, 100.0f, 100.0f), Vector3(1.0f, 0.0f, 0.0f));
    ASSERT_NE(w, nullptr);
    step(w);
    ASSERT_TRUE(w->getDrawData()->expired);
    ASSERT_EQ(g_expiries.size(), c.reported ? 1u : 0u);
    if (c.reported) {
      const ExpiryRecord& r = g_expiries[0];
      EXPECT_FLOAT_EQ(r.position.x, 102.0f);
      EXPECT_EQ(r.modelTypeId, 0x83000001u);
      EXPECT_EQ(r.value, 77u);
      EXPECT_EQ(r.groundContact, 0u);
      for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(r.orientation[i], w->getDrawData()->orientation.M[i]);
    }
    step(w);
    EXPECT_EQ(g_expiries.size(), c.reported ? 1u : 0u);  // once only
    objects->releaseAllObjects();
    e->release();
  }
}

TEST_F(ElementFlightTest, DynamicExpireEffectsAreLaidOutOnTheBoxFaces) {
  ExpireEffect x;
  const LightEffectProperties none;
  // Ten effects are two for each of five faces. They are assigned in order, so effect i belongs to
  // face i / 2.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(x.effects.addEffect("flash", Vector3(), Vector3(0, 0, 1), 0, none, nullptr, 0));
  x.numEffectsPerSide = 2;
  x.useDynamicParticleData = true;
  const Vector3 c(10.0f, 20.0f, 30.0f), s(2.0f, 4.0f, 6.0f);
  x.setupDynamicBox(c, s, "shell");
  EXPECT_EQ(x.dynamicMeshType, 0x83000001u);
  // The faces lie half the size from the centre: x 10 + 2 / 2 = 11 for face 0, and z 30 + 6 / 2 =
  // 33 for the top. There is no bottom face. The extents are full sizes, z before y or x on the
  // sides, and x before y on the top.
  const Vector3 centres[5] = {Vector3(11, 20, 30), Vector3(10, 18, 30), Vector3(9, 20, 30), Vector3(10, 22, 30),
                              Vector3(10, 20, 33)};
  const float extents[5][2] = {{6, 4}, {6, 2}, {6, 4}, {6, 2}, {2, 4}};
  for (int i = 0; i < 10; ++i) {
    const WeaponParticleEffect* r = x.effects.effects[i];
    const int face = i / 2;
    EXPECT_FLOAT_EQ(r->offset.x, centres[face].x) << i;
    EXPECT_FLOAT_EQ(r->offset.y, centres[face].y) << i;
    EXPECT_FLOAT_EQ(r->offset.z, centres[face].z) << i;
    EXPECT_FLOAT_EQ(r->extents[0], extents[face][0]) << i;
    EXPECT_FLOAT_EQ(r->extents[1], extents[face][1]) << i;
  }
  // Face 0 looks along +x: its rotation takes z up to +x.
  const Vector3 up = Vector3(0, 0, 1).multiplyByMatrix(x.effects.effects[0]->rotation);
  EXPECT_NEAR(std::fabs(up.x), 1.0f, 1e-5f);
  // An expiring element starts them with the box's extents.
  ElementDrawData d{};
  // This draw data was made without an element, so its light slots have to be marked empty by hand
  // before effects start on it.
  for (std::uint16_t& l : d.expireLights) l = NO_LIGHT_EFFECT;
  d.position = Vector3(100.0f, 0.0f, 0.0f);
  x.startExpireEffects(&d);
  ASSERT_EQ(StartedEffect::starts.size(), 10u);
  EXPECT_TRUE(StartedEffect::starts[0].withExtra);
  // The last effect belongs to the top face: the element's z of 0 plus the offset of 33.
  EXPECT_FLOAT_EQ(StartedEffect::starts[9].position.z, 33.0f);
  // Duration 0: over in the first update after expiry, not in the same instant.
  EXPECT_FALSE(x.updateExpireEffects(0, &d));
  EXPECT_TRUE(x.updateExpireEffects(20, &d));
  for (std::uint32_t h : d.expireEffectHandles) EXPECT_EQ(h, 0u);
}

TEST_F(ElementFlightTest, ContactSurfacesFollowWhatWasHit) {
  Element_PROJECTILE* e = makeProjectile(10.0f);
  WeaponElement* w = fire(e, Vector3(100.0f, 100.0f, 100.0f), Vector3(1.0f, 0.0f, 0.0f));
  ASSERT_NE(w, nullptr);
  ElementDrawData* d = w->getDrawData();
  // Sets the three fields the choice is made from on each call, so one case can't leave a hit or a
  // ground contact behind for the next.
  auto surfaceOf = [&](Body* body, bool ground) {
    d->hitThisStep = body != nullptr;
    d->hitObjectHandle = body ? body->getResourceHandle() : 0;
    d->groundContact = ground;
    return e->chooseContactSurface(d);
  };
  const std::uint32_t byKind[14] = {SURFACE_ORGANIC,  SURFACE_ORGANIC,   SURFACE_VADAD_ISC, SURFACE_ORGANIC,
                                    SURFACE_ORGANIC,  SURFACE_METAL_EF,  SURFACE_METAL_ISC, SURFACE_METAL_EF,
                                    SURFACE_METAL_ISC, SURFACE_METAL_EF, SURFACE_ORGANIC,   SURFACE_METAL_ISC,
                                    SURFACE_VADAD_ISC, SURFACE_METAL_EF};
  for (std::uint32_t k = 0; k < 14; ++k)
    EXPECT_EQ(surfaceOf(spawn(0x02000000 + k, Vector3()), false), byKind[k]) << "animal kind " << k;
  // These are the two kinds that give SURFACE_VADAD_ISC in the table. The shield surface needs a
  // full meter, so 0.99 isn't enough, and move mode 3 rules it out even at 1.
  for (std::uint32_t machine : {0x02000002u, 0x0200000Cu}) {
    Body* m = spawn(machine, Vector3());
    m->shield = 1.0f;
    EXPECT_EQ(surfaceOf(m, false), SURFACE_VADAD_ISC_SHIELD);
    m->moveMode = 3;
    EXPECT_EQ(surfaceOf(m, false), SURFACE_VADAD_ISC);
    m->moveMode = 0;
    m->shield = 0.99f;
    EXPECT_EQ(surfaceOf(m, false), SURFACE_VADAD_ISC);
  }
  // A component counts as metal when the root of its parent chain has a vehicle; a vehicle on the
  // hit part alone leaves it concrete. Which metal it is follows the team of the part that was
  // hit. The first check also has ground contact set, and the object hit goes before the ground.
  Body* top = spawn(0x04000001, Vector3(), 0);
  Body* turret = spawn(0x04000000, Vector3(), 0);
  turret->d_pParent = top;
  EXPECT_EQ(surfaceOf(turret, true), SURFACE_CONCRETE);  // no vehicle
  // Any unit body will do as the driven vehicle: only its presence is asked.
  std::unique_ptr<CAnimal> vehicle(CAnimalResourceManager::createAnimal(ANIMAL_LANDVEHICLE_EF));
  turret->d_pVehicle = vehicle.get();
  EXPECT_EQ(surfaceOf(turret, false), SURFACE_CONCRETE);  // the top has none
  top->d_pVehicle = vehicle.get();
  EXPECT_EQ(surfaceOf(turret, false), SURFACE_METAL_EF);  // by the hit object's team
  turret->d_team = 1;
  EXPECT_EQ(surfaceOf(turret, false), SURFACE_METAL_ISC);
  EXPECT_EQ(surfaceOf(nullptr, true), SURFACE_GROUND);
  EXPECT_EQ(surfaceOf(nullptr, false), SURFACE_DEFAULT);
  // The bodies borrow the vehicle, which the unique_ptr owns, so the links are cut before the
  // bodies are released.
  turret->d_pVehicle = top->d_pVehicle = nullptr;
  objects->releaseAllObjects();
  e->release();
}

TEST_F(ElementFlightTest, AContactEffectIsMovedOnTheSameSurfaceAndRestartedOnAnother) {
  Element_PROJECTILE* e = makeProjectile(500.0f);
  const LightEffectProperties none;
  ASSERT_TRUE(e->contactParticles.addEffect("flash", Vector3(), Vector3(0, 0, 1), 100, none, nullptr, 0));
  ASSERT_TRUE(e->contactParticles.addEffect("flash", Vector3(), Vector3(0, 0, 1), 100, none, nullptr, 0));
  // Surface ids go with the effects by index: the first effect is for ground, the second for
  // DEFAULT.
  e->contactParticles.surfaceIds[0] = SURFACE_GROUND;
  e->contactParticles.surfaceIds[1] = SURFACE_DEFAULT;
  WeaponElement* w = fire(e, Vector3(100.0f, 100.0f, 100.0f), Vector3(1.0f, 0.0f, 0.0f));
  ASSERT_NE(w, nullptr);
  ElementDrawData* d = w->getDrawData();
  // No step is run here, so the speed is set by hand. It is counted per step: 500 per second over
  // 20 ms is 10. The 2 used further down counts as being at rest.
  d->speed = 10.0f;
  d->groundContact = true;
  d->contactPoint = Vector3(1.0f, 2.0f, 3.0f);
  EXPECT_TRUE(e->updateContactEffects(d, 20, true));
  // The handle is kept to tell a move from a restart: a moved effect keeps its handle and adds no
  // start.
  const std::uint32_t first = d->contactEffect;
  EXPECT_EQ(StartedEffect::starts.size(), 1u);
  EXPECT_EQ(d->contactSurface, SURFACE_GROUND);
  EXPECT_EQ(d->contactStartTime, 20u);
  EXPECT_TRUE(e->updateContactEffects(d, 40, true));  // moved, not restarted
  EXPECT_EQ(d->contactEffect, first);
  EXPECT_EQ(StartedEffect::starts.size(), 1u);
  d->groundContact = false;
  d->hitThisStep = true;  // an object of no listed kind: DEFAULT
  EXPECT_TRUE(e->updateContactEffects(d, 60, true));
  EXPECT_EQ(StartedEffect::starts.size(), 2u);
  EXPECT_EQ(d->contactSurface, SURFACE_DEFAULT);
  // Collisions off, or a projectile at rest: nothing new.
  EXPECT_FALSE(e->updateContactEffects(d, 80, false));
  d->speed = 2.0f;
  EXPECT_FALSE(e->updateContactEffects(d, 80, true));
  EXPECT_EQ(StartedEffect::starts.size(), 2u);
  objects->releaseAllObjects();
  e->release();
}

TEST_F(ElementFlightTest, LaunchEffectsStartAtTheMuzzleFollowItAndStop) {
  // The light pool has to exist before an effect with a light starts, and it is destroyed after
  // the definition has been released.
  ASSERT_TRUE(CreateLightEffects(8));
  Element_PROJECTILE* e = makeProjectile(10.0f);
  LightEffectProperties light;
  light.effects = LIGHTEFFECT_TREECOLOUR;
  light.type = LightEffectType::Point;
  light.range = 30.0f;
  light.diffuse[0] = 1.0f;
  const LightEffectProperties none;
  ASSERT_TRUE(e->launchParticles.addEffect("flash", Vector3(2.0f, 0.0f, 0.0f), Vector3(1, 0, 0), 100, light, nullptr, 0));
  ASSERT_TRUE(e->launchParticles.addEffect("flash", Vector3(), Vector3(0, 0, 1), 100, none, nullptr, 0));
  // Yawed a quarter turn: the muzzle offset along x turns onto y.
  const Vector3 P(10.0f, 20.0f, 30.0f);
  const float quarter = 1.5707964f;
  e->startLaunchEffects(P, Vector3(0.0f, 0.0f, quarter));
  ASSERT_EQ(StartedEffect::starts.size(), 2u);
  Matrix3x3 R;
  eulerZYXToMatrix(quarter, 0.0f, 0.0f, R);
  // The expected place is worked out with the same Euler conversion, so the check doesn't depend
  // on which way a positive yaw turns. The angles vector holds yaw last, while eulerZYXToMatrix
  // takes it first.
  const Vector3 expected = P + Vector3(2.0f, 0.0f, 0.0f).multiplyByMatrix(R);
  EXPECT_NEAR(StartedEffect::starts[0].position.x, expected.x, 1e-4f);
  EXPECT_NEAR(StartedEffect::starts[0].position.y, expected.y, 1e-4f);
  EXPECT_NE(e->launchEffects[0].light, NO_LIGHT_EFFECT);
  EXPECT_EQ(e->launchEffects[1].light, NO_LIGHT_EFFECT);  // effect 1 has no light
  EXPECT_EQ(GetNumLightEffects(), 1u);
  // A second burst reuses the live objects.
  e->startLaunchEffects(P, Vector3());
  EXPECT_EQ(StartedEffect::starts.size(), 2u);
  e->updateLaunchEffects(150, P, P + Vector3(100.0f, 0.0f, 0.0f), Matrix3x3());
  EXPECT_EQ(e->launchEffects[0].light, NO_LIGHT_EFFECT);  // past its duration
  e->stopEffects();
  for (const auto& live : e->launchEffects) EXPECT_EQ(live.handle, 0u);
  // The lights are counted after some updates of the light system, since stopping an effect
  // needn't take its light out of the count at once.
  for (int i = 0; i < 4; ++i) UpdateLightEffects(20);
  EXPECT_EQ(GetNumLightEffects(), 0u);
  e->release();
  DestroyLightEffects();
}

TEST_F(ElementFlightTest, EndedElementsGiveEverythingBackAndThe251stIsRefused) {
  ASSERT_TRUE(CreateLightEffects(300));
  const std::uint32_t physicsBefore = physics->getNumLive();
  Element_PROJECTILE* e = makeProjectile(100.0f);
  // A particle controller makes the shots use physics objects too, so the return of those can be
  // checked with the rest. Its speed comes from the shot, hence the last argument to fire below.
  delete e->controller;
  auto* particle = new weapons::ParticleController;
  particle->mass = 1.0f;
  particle->targeting = new SetDirectionTargeting;
  e->controller = particle;
  e->ElementResourceCost = 3;
  e->ExpireOnTimeMin = e->ExpireOnTimeMax = 100;
  LightEffectProperties light;
  light.effects = LIGHTEFFECT_TREECOLOUR;
  light.type = LightEffectType::Point;
  light.range = 30.0f;
  ASSERT_TRUE(e->elementParticles.addEffect("flash", Vector3(), Vector3(0, 0, 1), 0, light, nullptr, 0));
  delete e->expireEffect;
  auto* boom = new ExplodeExpireEffect;
  boom->maxRadius = 10.0f;
  boom->timeToMaxRadius = 20;
  boom->expireOnGroundContact = false;
  const LightEffectProperties none;
  ASSERT_TRUE(boom->effects.addEffect("flash", Vector3(), Vector3(0, 0, 1), 20, light, nullptr, 0));
  e->expireEffect = boom;
  // Taken once the definition is complete, so it leaves out the definition's own records. The
  // shots have to bring the pool back to this figure, and releasing the definition brings it back
  // to the fixture's elementFree.
  const std::uint32_t definitionRecordsFree = WeaponSystemMemoryManager::ElementManagedMemory->getNumFree();

  std::vector<WeaponElement*> fired;
  for (int i = 0; i < 250; ++i) {
    WeaponElement* w = fire(e, Vector3(100.0f + i, 100.0f, 100.0f), Vector3(1.0f, 0.0f, 0.0f), 0, 100.0f);
    ASSERT_NE(w, nullptr) << i;
    fired.push_back(w);
  }
  // 250 shots at a cost of 3 make 750. The reference count is one for each shot plus the one this
  // test holds, 251.
  EXPECT_EQ(getWorldMgr()->d_totalWeaponElementCost, 750);
  EXPECT_EQ(e->referenceCount, 251);
  {
    // The refusal raises an assertion on purpose. The capture takes it in and is limited to this
    // block.
    AssertCapture asserts;
    EXPECT_EQ(fire(e, Vector3(), Vector3(1.0f, 0.0f, 0.0f)), nullptr);
    EXPECT_TRUE(asserts.sawMessage("Failed to allocate WeaponManagedMemory"));
  }
  // A refused shot has to undo whatever it had already taken: the live count, the total cost and
  // the reference count stand as they did before the attempt.
  EXPECT_EQ(sample->getNumLive(), 250u);
  EXPECT_EQ(getWorldMgr()->d_totalWeaponElementCost, 750);
  EXPECT_EQ(e->referenceCount, 251);
  EXPECT_EQ(GetNumLightEffects(), 250u);

  // A life of 100 ends at age 120 and the blast of 20 ms soon after, well within 20 updates. The
  // bound keeps a shot that doesn't end from hanging the test.
  for (int i = 0; i < 20 && sample->getNumLive() > 0; ++i) {
    objects->update();
    UpdateLightEffects(STEP_MS);
  }
  EXPECT_EQ(sample->getNumLive(), 0u);
  for (int i = 0; i < 4; ++i) UpdateLightEffects(STEP_MS);
  EXPECT_EQ(GetNumLightEffects(), 0u);
  EXPECT_EQ(getWorldMgr()->d_totalWeaponElementCost, 0);
  EXPECT_EQ(e->referenceCount, 1);
  EXPECT_EQ(WeaponSystemMemoryManager::MediumManagedMemory->getNumFree(), mediumFree);
  EXPECT_EQ(WeaponSystemMemoryManager::ElementManagedMemory->getNumFree(), definitionRecordsFree);
  EXPECT_EQ(collision->getNumCollisionObjects() + collision->getNumCollisionSpheres(), 0u);
  EXPECT_EQ(physics->getNumLive(), physicsBefore);
  e->release();
  EXPECT_EQ(WeaponSystemMemoryManager::ElementManagedMemory->getNumFree(), elementFree);
  DestroyLightEffects();
}

}  // namespace
}  // namespace element_test::element_object_test
