// An output block's recipients (see the header).
#include "ai/EventRecipients.h"

#include "ai/Events.h"
#include "ai/ScriptPlace.h"
#include "utility/blockFile.h"

#include <cstdio>
#include <cstring>
#include <string>

// The process for this event id must already have been added in the matching kind, timed or not,
// since recipients are attached to an existing one. A count of 0 reads nothing and succeeds.
bool readRecipients(const CGameObject* owner, CEvents* events, CBlock* output, const char* name,
                    std::uint32_t eventId, std::int32_t count, bool polled) {
  const auto most = static_cast<std::int32_t>(CEvents::MAX_RECIPIENTS);
  if (count > most) {
    reportScriptObject(owner, std::string(name) + " num_array_items " + std::to_string(count) +
                                  ": an output holds at most " + std::to_string(most) + " recipients; " + name +
                                  std::to_string(most) + " to " + name + std::to_string(count - 1) + " are left out");
    // With a limit of 15, a count of 18 is read as 15 and keys 15 to 17 are never asked for.
    count = most;
  }
  char key[MAX_PARAMETER_NAME_LENGTH + 16];
  char recipient[MAX_PARAMETER_VALUE_LENGTH + 1];
  for (std::int32_t i = 0; i < count; ++i) {
    std::snprintf(key, sizeof key, "%s%i", name, static_cast<int>(i));
    if (!output->parseString(key, recipient, sizeof recipient)) {
      reportScriptObject(owner, std::string(key) + ": missing (" + name + " num_array_items " + std::to_string(count) + ")");
      // Recipients added before the missing key stay in the connections.
      return false;
    }
    // A name needs room for its end mark, so 31 characters fit and 32 do not. Only this recipient
    // is skipped.
    if (std::strlen(recipient) >= CEvents::MAX_NAME_LENGTH) {
      reportScriptObject(owner, std::string(key) + " " + recipient + ": longer than the " +
                                    std::to_string(CEvents::MAX_NAME_LENGTH - 1) +
                                    " characters an object's name holds; the recipient is left out");
      continue;
    }
    if (polled)
      events->addTimedOutRecipient(eventId, recipient);
    else
      events->addOutRecipient(eventId, recipient);
  }
  return true;
}
