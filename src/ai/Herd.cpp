#include "ai/Herd.h"

#include "ai/Senses.h"
#include "ai/Brain.h"
#include "utility/vectormath.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "utility/Log.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace {

[[noreturn]] void herdStop(const char* reason) {
  assertFailed("0", __FILE__, __LINE__);
  fatalStop(reason);
}

}  // namespace

CHerd::CHerd() {
  d_typeId = HERD_BASIC;
  d_team = 2;
}

CHerd::~CHerd() {
  ASSERT_TEXT(d_animals.empty(), "d_animals.Empty()");
  d_animals.clear();
}

void CHerd::onCollision(CGameObject*, const Vector3&, const Vector3&, LList*) { ASSERT_TEXT(0, "0"); }
void CHerd::onContact(CGameObject*) { ASSERT_TEXT(0, "0"); }
void CHerd::render() { ASSERT_TEXT(0, "0"); }

bool CHerd::initialise(std::uint32_t creator, std::va_list*) {
  d_ownerHandle = creator;
  // The object manager updates enabled objects only: a herd left off would keep its centre at
  // the origin, and its members would gather there.
  d_enabled = true;
  return true;
}

void CHerd::addAnimal(CGameObject* unit) { d_animals.push_back(unit); }

void CHerd::removeAnimal(CGameObject* unit) {
  const auto it = std::find(d_animals.begin(), d_animals.end(), unit);
  if (it == d_animals.end()) herdStop("A unit left a herd it was not in");
  d_animals.erase(it);
  if (d_pDangerReporter == unit) {
    d_pDangerReporter = nullptr;
    d_dangerHandle = 0;
  }
}

void CHerd::updateCentre() {
  if (d_animals.empty()) return;
  d_centre = Vector3();
  d_direction = Vector3();
  std::vector<Vector3> positions;
  positions.reserve(d_animals.size());
  for (CGameObject* member : d_animals) {
    ASSERT_TEXT(member, "pObj");
    if (!member) continue;
    Vector3 p, d;
    member->GetCurrentPosition(p);
    member->GetCurrentDirection(d);
    positions.push_back(p);
    d_centre += p;
    d_direction += d;
  }
  d_centre = d_centre * (1.0f / static_cast<float>(d_animals.size()));
  // Members facing every way at once cancel out: the herd keeps facing along x then.
  const float lengthSq = d_direction.lengthSquared();
  d_direction = lengthSq > 1e-12f ? d_direction * (1.0f / std::sqrt(lengthSq)) : Vector3(1.0f, 0.0f, 0.0f);
  float largest = 0.0f;
  for (const Vector3& p : positions) largest = std::max(largest, (p - d_centre).lengthSquared());
  d_radius = std::sqrt(largest);
  moveRouteOn();
}

void CHerd::moveRouteOn() {
  CHerdRoute* route = d_pRoute.get();
  if (!route || route->d_numSteps == 0) return;
  const std::uint32_t current = std::min(route->d_currentStep, route->d_numSteps - 1);
  const CHerdRoute::Step& step = route->d_steps[current];
  // Reached as a path follower reaches a waypoint: the centre inside the herd's tolerance
  // (over the ground; steps have no height). After the first arrival, inside half the leg
  // from the step before as well: steps closer together than the tolerance would otherwise
  // all count as reached at once, and the route would move on every logic step while the
  // herd stands.
  float reach = d_posTolerance;
  if (d_previousStep >= 0 && static_cast<std::uint32_t>(d_previousStep) < route->d_numSteps) {
    const CHerdRoute::Step& from = route->d_steps[d_previousStep];
    const float lx = step.x - from.x, ly = step.y - from.y;
    reach = std::min(reach, 0.5f * std::sqrt(lx * lx + ly * ly));
  }
  const float dx = d_centre.x - step.x, dy = d_centre.y - step.y;
  if (!(dx * dx + dy * dy < reach * reach)) return;
  // The herd grazes first: the first activity naming another step decides where it goes;
  // a step naming none leads on to the next step of the list, round to the first.
  static constexpr CHerdRoute::Activity PREFERENCE[] = {CHerdRoute::GRASS, CHerdRoute::TREES, CHerdRoute::WATER,
                                                        CHerdRoute::REST0, CHerdRoute::REST1};
  std::uint32_t next = (current + 1) % route->d_numSteps;
  for (CHerdRoute::Activity activity : PREFERENCE) {
    const std::uint16_t named = step.next[activity];
    if (named != CHerdRoute::NO_STEP && named < route->d_numSteps && named != current) {
      next = named;
      break;
    }
  }
  d_previousStep = static_cast<std::int32_t>(current);
  route->d_currentStep = next;
  if (traceEnabled())
    trace("herd %08x reached step %u, heads for step %u", static_cast<unsigned>(getResourceHandle()), current, next);
}

void CHerd::getTargetPosition(Vector3& out) const {
  if (!d_pRoute) {
    out = d_centre;
    return;
  }
  const std::uint32_t step = std::min(d_pRoute->d_currentStep, CHerdRoute::MAX_STEPS - 1);
  out.set(d_pRoute->d_steps[step].x, d_pRoute->d_steps[step].y, 0.0f);
}

void CHerd::reportDanger(std::uint32_t handle, CGameObject* reporter) {
  ASSERT_TEXT(reporter, "pMe");
  d_dangerHandle = handle;
  d_pDangerReporter = reporter;
}

void CHerd::clearDanger(const CGameObject* reporter) {
  if (reporter != d_pDangerReporter) return;
  d_dangerHandle = 0;
  d_pDangerReporter = nullptr;
}

void CHerd::setTypeCategory(std::uint32_t typeId, std::uint32_t category) {
  for (CGameObject* member : d_animals) {
    ASSERT_TEXT(member, "pObj");
    auto* unit = dynamic_cast<CBrainOwner*>(member);
    CBrain* brain = unit ? unit->getBrain() : nullptr;
    CSenses* senses = brain ? brain->getSenses() : nullptr;
    ASSERT_TEXT(senses, "d_pSenses");
    if (!senses) continue;
    bool found = false;
    for (std::uint32_t i = 0; i < senses->d_numTypeCategories && i < CSenses::MAX_TYPE_CATEGORIES; ++i) {
      if (senses->d_typeCategories[i].typeId == typeId) {
        senses->d_typeCategories[i].category = category;
        found = true;
      }
    }
    if (!found && senses->d_numTypeCategories < CSenses::MAX_TYPE_CATEGORIES)
      senses->d_typeCategories[senses->d_numTypeCategories++] = {typeId, category};
  }
}

// ---------------------------------------------------------------------------

CHerdResourceManager::~CHerdResourceManager() {
  for (CHerd*& herd : d_herds) {
    delete herd;
    herd = nullptr;
  }
}

bool CHerdResourceManager::instantiateResource(std::uint32_t typeId, std::uint32_t* outHandle, std::uint32_t) {
  ASSERT_TEXT(typeId == HERD_BASIC, "( typeId == HERD_BASIC )");
  if (typeId != HERD_BASIC) return false;
  for (std::uint32_t slot = 0; slot < MAX_HERDS; ++slot) {
    if (d_herds[slot]) continue;
    d_herds[slot] = new CHerd;
    const std::uint32_t handle = makeHandle(slot);
    d_herds[slot]->setResourceHandle(handle);
    if (outHandle) *outHandle = handle;
    return true;
  }
  return false;
}

bool CHerdResourceManager::releaseResource(std::uint32_t resourceHandle) {
  ASSERT_TEXT(((resourceHandle & 0xff000000) >> 24) == 0x03, "((resourceHandle & 0xff000000)>>24) == 0x03");
  std::uint32_t slot = 0;
  if (!slotIndexOf(resourceHandle, MAX_HERDS, "resource < MAX_HERDS", &slot) || !d_herds[slot]) return false;
  delete d_herds[slot];
  d_herds[slot] = nullptr;
  return true;
}

bool CHerdResourceManager::acquireResource(std::uint32_t resourceHandle, CResource** out) {
  std::uint32_t slot = 0;
  if (!slotIndexOf(resourceHandle, MAX_HERDS, "resource < MAX_HERDS", &slot) || !d_herds[slot]) return false;
  *out = d_herds[slot];
  return true;
}

TObjectDefinition* CHerdResourceManager::getDefinition(TObjectDefinition* out, std::uint32_t index) {
  out->typeId = index == 0 ? HERD_BASIC : 0;
  out->setName(index == 0 ? "Herd_Basic" : "");
  return out;
}

bool CHerdResourceManager::getTypeIdByName(const char* name, std::uint32_t* outTypeId) {
  if (!name || strncasecmp(name, "Herd_Basic", 32) != 0) return false;
  *outTypeId = HERD_BASIC;
  return true;
}
