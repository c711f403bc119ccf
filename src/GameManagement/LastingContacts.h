#pragma once
// The contacts between pairs of objects that go on from one world step to the next, and the
// blows each object has taken in them. A unit pushing a machine along touches it again every
// step at much the same speed; counted afresh each step, that push would wear the machine
// down like a string of rams. A contact that lasts is one collision: each object takes, over
// the whole contact, the hardest blow of any of its steps, not the sum of them. Pressing
// harder than before still hurts, by the difference; a steady push hurts only when it begins.
//
// Objects are known by their resource handles; an object without one (0 or the object
// manager's empty handle) is never remembered, so every one of its touches is a new contact.
#include <cstdint>
#include <optional>
#include <unordered_map>

class LastingContacts {
  struct Contact;

 public:
  // One touch of a pair: whether it goes on from the pair's last one, and where its blows are kept.
  class Touch {
   public:
    bool continues() const { return d_continues; }

   private:
    friend class LastingContacts;
    Contact* d_contact = nullptr;
    bool d_continues = false;
    bool d_firstIsLow = false;
  };

  // The pair touches in world step `step`. A touch in the same or the next step as the pair's
  // last one continues its contact; a later step, a step counted from a new start, or a pair
  // met for the first time begins a new one. A touch that deals no blow (too slow, say)
  // still keeps the contact going.
  Touch meet(std::uint32_t first, std::uint32_t second, std::uint32_t step);

  // The blows of the touch for its first and second object (none: not hurt), each with the
  // threshold a blow of that object must be above. In a contact that goes on, each is lowered
  // to what it adds to the hardest blow that object has taken in it; what adds no more than
  // the threshold is no blow yet (a slow press harder, or the rounding of a steady one), and
  // is dealt once the press has grown past it. Call before anything else touches the contacts.
  void settle(const Touch& touch, std::optional<float>* firstBlow, float firstThreshold,
              std::optional<float>* secondBlow, float secondThreshold);

  // Contacts remembered (those of the last two world steps at most).
  std::size_t size() const { return d_contacts.size(); }
  void clear() { d_contacts.clear(); }

 private:
  struct Contact {
    std::uint32_t lastStep = 0;
    // The hardest blow taken in this contact by the object with the lower handle, and by the other.
    float hardestLow = 0.0f;
    float hardestHigh = 0.0f;
  };
  // Forgets the contacts not touched in this step or the one before.
  void forgetOlderThan(std::uint32_t step);

  std::unordered_map<std::uint64_t, Contact> d_contacts;
  std::optional<std::uint32_t> d_sweptAt;
};

// The contacts the interaction solver remembers for the running level.
LastingContacts& lastingContacts();
