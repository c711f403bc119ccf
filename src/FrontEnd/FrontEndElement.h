#pragma once
// The abstract element of a front-end screen. The engine creates elements from their Type,
// lets each read its block in two passes (pass 0 its own keys, pass 1 its command lists and
// other references by name, once every screen and element exists), draws them and talks
// to them only through the virtual operations below, in this order:
//
//   destructor, Load, Render, GetState, SetState, MapIn, MapOut, ExportValue, ImportValue,
//   GetNumStates, Message, Supported
//
// A from-screen and from-element of -1 and -1 in Message mean the engine itself (input or
// screen activation); otherwise they name the element that owns the command list.
#include "FrontEnd/FEMessages.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CBlock;
class CFEScreen;
class CFrontEnd;
class frontendelement_button;
class frontendelement_multitext;
class frontendelement_text;
class frontendelement_valueimage;

class frontendelement {
 public:
  frontendelement() = default;
  virtual ~frontendelement() = default;
  frontendelement(const frontendelement&) = delete;
  frontendelement& operator=(const frontendelement&) = delete;

  virtual void Load(CBlock* block, std::int32_t pass) = 0;
  virtual void Render() {}
  virtual std::int32_t GetState() { return 0; }
  // Sets the state without queueing a list or posting a game message.
  virtual void SetState(std::int32_t state) = 0;
  virtual std::int32_t MapIn(std::int32_t value) { return value; }
  virtual std::int32_t MapOut(std::int32_t value) { return value; }
  virtual void ExportValue(CBlock*) {}
  virtual void ImportValue(CBlock*) {}
  virtual std::int32_t GetNumStates() { return 1; }
  virtual void Message(std::int32_t code, std::int32_t fromScreen, std::int32_t fromElement, float value,
                       std::int32_t flag) = 0;
  virtual bool Supported(std::int32_t) { return false; }

  std::int32_t GetType() const { return Type; }
  std::int32_t GetIndex() const { return Index; }
  CFEScreen* GetScreen() const { return Screen; }
  CFrontEnd* GetFrontEnd() const;
  const char* GetName() const { return Name.empty() ? nullptr : Name.c_str(); }
  void SetName(const char* name) { Name = name ? name : ""; }

  // Joins the key's value and those of its continuations key1 .. key9, one blank after
  // each, into out (bufferSize bytes with the terminator). A value that would not fit is
  // reported and left out. False when none of the ten keys exists.
  bool CollectCommandLines(CBlock* block, const char* key, std::size_t bufferSize, char* out);
  // Parses a joined list, resolving names against the loaded script; listName is for the
  // reports. A new array of *count commands (null when there are none).
  FECommand* ParseCommandList(const char* text, const char* listName, std::int32_t* count);
  // The element as its kind, after checking its type (reported and null otherwise).
  frontendelement_button* AsButton();
  frontendelement_text* AsText();
  frontendelement_multitext* AsMultiText();
  frontendelement_valueimage* AsValueImage();
  // Collects and parses the list of one key into list (pass 1); false when the key is absent.
  bool LoadCommandList(CBlock* block, const char* key, FECommandList* list);

  // Set by the engine when it creates the element.
  std::int32_t Index = -1;
  std::int32_t Type = -1;
  bool Invisible = false;
  bool TextFlag = false;
  bool MessageFlag = false;  // the script's "Message" key: report messages in the game-message ring
  bool WideScreenSelect = false;
  bool Callback = false;
  CFEScreen* Screen = nullptr;

 private:
  std::string Name;
};

// What GotoScreenIndirect asks of an indirector: the screen of its current state, -1 while
// it is disabled.
class FEScreenIndirection {
 public:
  virtual ~FEScreenIndirection() = default;
  virtual std::int32_t ScreenForCurrentState() const = 0;
};

// Every kind is registered from the start; tests register recording kinds in their place.
// A type without a constructor is reported and left out of its screen.
using FEElementConstructor = frontendelement* (*)(std::int32_t type);
void setFEElementConstructor(std::int32_t type, FEElementConstructor constructor);
FEElementConstructor getFEElementConstructor(std::int32_t type);
// Back to the built kinds and the button's target walk (test fixtures).
void resetFEElementConstructors();

// The button kind's walk past disabled buttons (FindEnabledTarget): the destination of a
// button list's Goto or Switch, -1 for "as written", -2 for "every target disabled". Until
// the button kind registers it, a Goto goes where it is written.
using FEEnabledTargetFinder = std::int32_t (*)(const FECommandList& list);
void setFEEnabledTargetFinder(FEEnabledTargetFinder finder);
FEEnabledTargetFinder getFEEnabledTargetFinder();
