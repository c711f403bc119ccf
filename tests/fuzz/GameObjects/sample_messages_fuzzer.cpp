// Arbitrary create messages for the sample bullet, laser and target. The first four bytes are
// the receiver's game time, the rest the message. Each reader takes a message of its size or
// more, copies the ids of the common part, and refuses anything shorter without touching the
// object; a bullet never ages more than the time that passed here, and never gets younger.
#include "GameObjects/SampleObjects.h"
#include "global/ProjectData.h"
#include "network/NetMessage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition, int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}

template <typename Kind>
void readInto(Kind& object, const std::uint8_t* message, std::uint32_t size) {
  object.setNetworkIds(0xAAAA, 0xBBBB);
  const bool read = object.readCreateMessage(message, size);
  check(read == (size >= Kind::CREATE_MESSAGE_SIZE));
  if (read) {
    check(object.getObjectId() == net::getU16(message + net::OFF_OBJECT_ID));
    check(object.getSpawnerId() == net::getU16(message + net::OFF_SPAWNER_ID));
  } else {
    check(object.getObjectId() == 0xAAAA && object.getSpawnerId() == 0xBBBB);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4 || size > 512) return -1;
  const std::uint32_t now = net::getU32(data);
  getProjData()->setTime(now);
  const std::uint8_t* message = data + 4;
  const auto length = static_cast<std::uint32_t>(size - 4);

  CSampleObjectBullet bullet;
  bullet.d_life = CSampleObjectBullet::LIFE_MS;
  bullet.d_baseSpeed = CSampleObjectBullet::BASE_SPEED;
  readInto(bullet, message, length);
  if (length >= CSampleObjectBullet::CREATE_MESSAGE_SIZE) {
    const std::uint32_t sent = net::getU32(message + net::OFF_CLOCK);
    const std::int32_t age = std::max(static_cast<std::int32_t>(now - sent), 0);
    check(bullet.d_life == CSampleObjectBullet::LIFE_MS - age);
    float speed;
    std::memcpy(&speed, message + 43, sizeof speed);
    // A finite speed not below -5000 per second never moves a bullet backwards.
    if (std::isfinite(speed) && speed >= -5000.0f && std::isfinite(bullet.d_stepLength))
      check(bullet.d_stepLength >= 0.0f);
    // The direction is a row of a rotation: unit whenever the angles give numbers at all.
    const Vector3& d = bullet.d_direction;
    if (std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z)) check(std::fabs(d.length() - 1.0f) < 1e-3f);
  }
  CSampleObjectLaser laser;
  readInto(laser, message, length);
  CSampleObjectTarget target;
  readInto(target, message, length);
  return 0;
}
