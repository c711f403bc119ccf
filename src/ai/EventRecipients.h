#pragma once
// An output block's recipients read into an object's event connections: "<name>0" ... for
// the block's "num_array_items". The connections hold at most 15 recipients of 31-character
// names; what does not fit is left out with a report naming the script, the object and the
// key, and the recipients that fit still receive the event.
//
//   CBlock* finished = ...;  // the object's "OnFinished" block, count its num_array_items
//   if (!readRecipients(this, events, finished, "OnFinished", CEvents::ON_FINISHED, count, true)) return false;
#include <cstdint>

class CBlock;
class CEvents;
class CGameObject;

// Adds the recipients to the first process of the event id (a timed one when polled).
// False, reported, when a recipient key below the count is missing.
bool readRecipients(const CGameObject* owner, CEvents* events, CBlock* output, const char* name,
                    std::uint32_t eventId, std::int32_t count, bool polled);
