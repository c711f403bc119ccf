// The command-list parser: a joined list is split into tokens at " ()\n\t\r;," (parentheses
// carry no meaning), each command is its name and a fixed number of parameters, and element
// and screen names are resolved against the loaded script. Faults are reported and the
// faulty command left out; the rest of the list is still read.
#include "FrontEnd/FEReport.h"
#include "FrontEnd/FrontEnd.h"
#include "FrontEnd/FrontEndElement.h"
#include "platform/crt/Crt.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const SEPARATORS = " ()\n\t\r;,";

// How a command's parameters are read.
enum class Form {
  Element,             // element of the own screen
  ScreenElement,       // screen, element of that screen
  ElementValue,        // element, value
  ScreenElementValue,  // screen, element, value
  Seconds,
  Screen,
  Indirector,
  ElementSource,       // element, source element
  SampleId,
  Nothing,
  Switch01,
};

// Ties a script name to its code, parameter form and report texts. Names may share a code, as
// Change and ChangeFull do. A null unsupported text switches off that check for the command, and
// the prefixes end in an open bracket that the report closes after the name.
struct CommandSpec {
  const char* name;
  std::int32_t code;
  Form form;
  const char* screenMissing;   // report prefix when the named screen is absent
  const char* elementMissing;  // report prefix when the named element is absent
  const char* unsupported;     // report prefix when the element refuses the code
  const char* disableWord;     // value text that stands for STATE_DISABLED
  const char* disableWord2;
};

// The whole name is compared without regard to case, so the order of the rows does not matter and
// Set does not catch SetFull. A row with a new form needs that form handled in both parameterCount
// and fill.
const CommandSpec COMMANDS[] = {
    {"Inc", FE_INCREMENT, Form::Element, nullptr, "Frontend Script: Error in Increment() Element <",
     "Frontend Script: Increment not supported by element<", nullptr, nullptr},
    {"Dec", FE_DECREMENT, Form::Element, nullptr, "Frontend Script: Error in Decrement() Element <",
     "Frontend Script: Decrement not supported by element<", nullptr, nullptr},
    {"Change", FE_CHANGE, Form::Element, nullptr, "Frontend Script: Error in Change() Element <",
     "Frontend Script: Change not supported by element<", nullptr, nullptr},
    {"ChangeFull", FE_CHANGE, Form::ScreenElement, "Frontend Script: Error in ChangeFull() Screen <",
     "Frontend Script: Error in ChangeFull() Element <", "Frontend Script: Change not supported by element<", nullptr,
     nullptr},
    {"Set", FE_SET, Form::ElementValue, nullptr, "Frontend Script: Error in Set() Element <",
     "Frontend Script: Set not supported by element<", "disable", "disabled"},
    {"Get", FE_GET, Form::Element, nullptr, "Frontend Script: Error in Get() Element <", nullptr, nullptr, nullptr},
    {"ForceSet", FE_FORCESET, Form::ElementValue, nullptr, "Frontend Script: Error in ForceSet() Element <",
     "Frontend Script: ForceSet not supported by element<", "disable", nullptr},
    {"SetFull", FE_SET, Form::ScreenElementValue, "Frontend Script: Error in SetFull() Screen <",
     "Frontend Script: Error in SetFull() Element <", "Frontend Script: Set not supported by element<", "disable",
     nullptr},
    {"Wait", FE_WAIT, Form::Seconds, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"Goto", FE_GOTO, Form::Element, nullptr, "Frontend Script: Error in Goto() Element <", nullptr, nullptr, nullptr},
    {"Switch", FE_SWITCH, Form::Element, nullptr, "Frontend Script: Error in Switch() Element <", nullptr, nullptr,
     nullptr},
    {"GotoScreen", FE_GOTOSCREEN, Form::Screen, "Frontend Script: Error in GotoScreen() Screen <", nullptr, nullptr,
     nullptr, nullptr},
    {"SwitchScreen", FE_SWITCHSCREEN, Form::Screen, "Frontend Script: Error in SwitchScreen() Screen <", nullptr,
     nullptr, nullptr, nullptr},
    {"GotoScreenIndirect", FE_GOTOSCREENINDIRECT, Form::Indirector, nullptr,
     "Frontend Script: Error in GotoScreenIndirect() element <", nullptr, nullptr, nullptr},
    {"Clone", FE_CLONE, Form::Element, nullptr, "Frontend Script: Error in Clone() Element <",
     "Frontend Script: Clone not supported by element<", nullptr, nullptr},
    {"CloneFull", FE_CLONE, Form::ScreenElement, "Frontend Script: Error in CloneFull() Screen <",
     "Frontend Script: Error in CloneFull() Element <", "Frontend Script: Clone not supported by element<", nullptr,
     nullptr},
    {"ResetAnim", FE_RESETANIM, Form::Element, nullptr, "Frontend Script: Error in resetanim() Element <",
     "Frontend Script: resetanim not supported by element<", nullptr, nullptr},
    {"ResetAnimFull", FE_RESETANIM, Form::ScreenElement, "Frontend Script: Error in ResetAnimFull() Screen <",
     "Frontend Script: Error in resetanimfull() Element <", "Frontend Script: resetanim not supported by element<",
     nullptr, nullptr},
    {"AppendText", FE_APPENDTEXT, Form::ElementSource, nullptr, "Frontend Script: Error in AppendText() Element <",
     "Frontend Script: AppendText not supported by element<", nullptr, nullptr},
    {"DeleteText", FE_DELETETEXT, Form::Element, nullptr, "Frontend Script: Error in DeleteText() Element <",
     "Frontend Script: DeleteText not supported by element<", nullptr, nullptr},
    {"AppendSpace", FE_APPENDSPACE, Form::Element, nullptr, "Frontend Script: Error in AppendSpace() Element <",
     "Frontend Script: AppendSpace not supported by element<", nullptr, nullptr},
    {"ClearText", FE_CLEARTEXT, Form::Element, nullptr, "Frontend Script: Error in ClearText() Element <",
     "Frontend Script: ClearText not supported by element<", nullptr, nullptr},
    {"Sample", FE_SAMPLE, Form::SampleId, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"StopSample", FE_STOPSAMPLE, Form::SampleId, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"Disable", FE_DISABLE, Form::Element, nullptr, "Frontend Script: Error in Disable() Element <",
     "Frontend Script: Disable not supported by element<", nullptr, nullptr},
    {"NoSkip", FE_NOSKIP, Form::Nothing, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"Skip", FE_SKIP, Form::Nothing, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"NeverSkip", FE_NEVERSKIP, Form::Nothing, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"BackEnable", FE_BACKENABLE, Form::Switch01, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"ExitFrontEnd", FE_EXITFRONTEND, Form::Nothing, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// These counts decide how many tokens parse() takes and must cover the highest p[] index that
// fill() reads for the form.
std::int32_t parameterCount(Form form) {
  switch (form) {
    case Form::Nothing: return 0;
    case Form::ScreenElement:
    case Form::ElementValue:
    case Form::ElementSource: return 2;
    case Form::ScreenElementValue: return 3;
    default: return 1;
  }
}

// Decimal text; anything that is not a number reads as 0.
float readNumber(const char* text) {
  char* end = nullptr;
  const double v = crt::strtod(text, &end);
  // If nothing was converted, end still points at the start. Text after a number is ignored, so
  // "2.5s" gives 2.5.
  return end == text ? 0.0f : static_cast<float>(v);
}

struct SeparatorTable {
  bool is[256] = {};
  SeparatorTable() {
    // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
    for (const char* s = SEPARATORS; *s; ++s) is[static_cast<unsigned char>(*s)] = true;
  }
};
const SeparatorTable SEPARATOR;

bool separates(char c) { return SEPARATOR.is[static_cast<unsigned char>(c)]; }

// Splits at the separators, keeping every token (over-long ones too, for the report).
std::vector<std::string> tokens(const char* text) {
  // "Goto(Start), Wait(2)" becomes Goto, Start, Wait and 2. Neighbouring separators such as the
  // bracket, comma and space produce no empty tokens.
  std::vector<std::string> out;
  const char* p = text;
  while (*p) {
    while (*p && separates(*p)) ++p;
    const char* start = p;
    while (*p && !separates(*p)) ++p;
    // The test drops the empty run left when the text ends in separators.
    if (p > start) out.emplace_back(start, p);
  }
  return out;
}

// Parses one list for one element. parse() cuts the text into commands, fill() turns each into an
// FECommand through the lookup helpers, and faults are reported with the list name, block path and
// script name. The owner must belong to a front end, which ParseCommandList checks before it makes
// the parser.
class ListParser {
 public:
  ListParser(frontendelement* owner, const char* listName) : owner_(owner), listName_(listName) {
    engine_ = owner->GetFrontEnd();
    CFEScreen* screen = owner->GetScreen();
    // An owner without a screen gets -1, which findElement refuses, so names on the own screen are
    // then reported as not found.
    ownScreen_ = screen ? screen->Index : -1;
  }

  // Returns the commands that could be read, in script order; a fault in one does not undo those
  // before it. An over-long text, or one without tokens, gives an empty result.
  std::vector<FECommand> parse(const char* text) {
    std::vector<FECommand> out;
    if (std::strlen(text) + 1 > static_cast<std::size_t>(FE_COMMAND_TEXT_SIZE)) {
      feReport("Output buffer too small for command line");
      return out;
    }
    const std::vector<std::string> t = tokens(text);
    if (t.empty()) {
      feReport("Frontend Script: Error in command list " + listName_ + where(true));
      return out;
    }
    std::size_t i = 0;
    while (i < t.size()) {
      const std::string& name = t[i++];
      const CommandSpec* spec = find(name.c_str());
      if (!spec) {
        feReport("Frontend Script: Illegal command <" + name + "> in commandlist <" + listName_ + ">" + where(true));
        // Only the name is skipped, so its parameters are next read as commands: "Foo(Bar)
        // Goto(Start)" reports Foo and Bar, then takes the Goto.
        continue;
      }
      const std::int32_t n = parameterCount(spec->form);
      std::vector<std::string> params;
      bool missing = false;
      for (std::int32_t k = 0; k < n; ++k) {
        // With the tokens used up there is nothing to go on with, so parsing ends and the commands
        // stored so far are kept. The parameter number in the report counts from 0.
        if (i >= t.size()) {
          feReport("Frontend Script: Error reading parameter " + std::to_string(k) + " for command <" + name +
                   ">\nCommandlist: " + listName_ + where(true));
          missing = true;
          break;
        }
        // Tokens are taken blindly: in "Wait Goto(Start)" the word Goto becomes Wait's parameter,
        // which reads as 0, and Start is then reported as an illegal command.
        params.push_back(t[i++]);
      }
      if (missing) break;
      bool tooLong = false;
      for (const std::string& p : params) {
        if (p.size() > static_cast<std::size_t>(FE_MAX_TOKEN)) {
          feReport("Frontend Script: Parameter of more than 255 characters for command <" + name +
                   "> in commandlist <" + listName_ + ">" + where(true));
          tooLong = true;
        }
      }
      // The parameters have been consumed by now, so reading goes on at the next command.
      if (tooLong) continue;
      FECommand command;
      if (!fill(*spec, params, &command)) continue;
      // -1 is let through because it is the value that "disable" stands for. The report does not
      // remove the command.
      if (command.Param < 0 && command.Param != -1.0f)
        feReportCheck("Frontend Script: Negative parameter for <" + std::string(spec->name) + "> in commandlist <" +
                          listName_ + ">" + where(true),
                      "Param >= 0 || Param == -1");
      // Counted just before storing, so rejected commands do not use up places. The 65th good one
      // ends the parse with 64 kept.
      if (out.size() >= static_cast<std::size_t>(FE_MAX_COMMANDS)) {
        feReport("Frontend Script: More than 64 commands in commandlist <" + listName_ + ">" + where(true));
        break;
      }
      out.push_back(command);
    }
    return out;
  }

 private:
  static const CommandSpec* find(const char* name) {
    for (const CommandSpec& c : COMMANDS)
      if (crt::stricmp(c.name, name) == 0) return &c;
    return nullptr;
  }

  std::string where(bool blank) const {
    return std::string("\nBlock: ") + engine_->GetLoadPath() + (blank ? "\nFile: " : "\nFile:") +
           engine_->GetScriptName();
  }
  std::string listTail() const { return "\nCommandList: " + listName_ + where(true); }

  bool findScreen(const std::string& name, std::int32_t* index) const { return engine_->FindScreen(name.c_str(), index); }
  bool findElement(std::int32_t screen, const std::string& name, std::int32_t* index) const {
    // The range check lets callers pass -1 for no screen.
    if (screen < 0 || screen >= engine_->GetNumScreens()) return false;
    return engine_->GetScreen(screen)->FindElement(name.c_str(), index);
  }
  // Expects indexes that came from a successful lookup, as it does not check the screen itself.
  frontendelement* element(std::int32_t screen, std::int32_t index) const {
    return engine_->GetScreen(screen)->GetElement(index);
  }

  void notFound(const char* prefix, const std::string& name) const {
    if (prefix) feReport(prefix + name + "> not found" + listTail());
  }
  void parameterError(const CommandSpec& spec) const {
    feReport(std::string("Frontend Script: Parameter error for <") + spec.name + "> in commandlist <" + listName_ + ">" +
             where(true));
  }
  // Reports but does not reject: the command is kept even if the element refuses its code.
  void checkSupported(const CommandSpec& spec, std::int32_t screen, std::int32_t index) const {
    frontendelement* e = element(screen, index);
    if (!spec.unsupported || !e || e->Supported(spec.code)) return;
    feReport(spec.unsupported + std::string(e->GetName() ? e->GetName() : "") + ">" + listTail());
  }

  // The words are tested before the number, as readNumber would turn a word into 0.
  float value(const CommandSpec& spec, const std::string& text) const {
    if ((spec.disableWord && crt::stricmp(text.c_str(), spec.disableWord) == 0) ||
        (spec.disableWord2 && crt::stricmp(text.c_str(), spec.disableWord2) == 0))
      return static_cast<float>(STATE_DISABLED);
    return readNumber(text.c_str());
  }

  // An element of a screen, reported and false when absent.
  bool target(const CommandSpec& spec, std::int32_t screen, const std::string& name, std::int32_t* index) const {
    if (findElement(screen, name, index)) return true;
    notFound(spec.elementMissing, name);
    parameterError(spec);
    return false;
  }

  // Gives false when the command must be left out, which happens when a named screen or element
  // cannot be found. Other faults are reported and the command is kept. The IDs start at -1 and
  // stay so for forms that do not use them.
  bool fill(const CommandSpec& spec, const std::vector<std::string>& p, FECommand* c) const {
    c->Code = spec.code;
    c->SenderID = owner_->GetIndex();
    c->SenderScreen = ownScreen_;
    c->ID = -1;
    c->ScreenID = -1;
    c->Param = 0;
    switch (spec.form) {
      case Form::Element:
        c->ScreenID = ownScreen_;
        if (spec.code == FE_GOTO || spec.code == FE_SWITCH) return fillGoto(spec, p[0], c);
        if (!target(spec, ownScreen_, p[0], &c->ID)) return false;
        checkSupported(spec, ownScreen_, c->ID);
        return true;
      case Form::ElementValue:
        c->ScreenID = ownScreen_;
        if (!target(spec, ownScreen_, p[0], &c->ID)) return false;
        checkSupported(spec, ownScreen_, c->ID);
        c->Param = value(spec, p[1]);
        return true;
      case Form::ScreenElement:
      case Form::ScreenElementValue: {
        // The screen comes first, because the element's name is looked up on it. For
        // SetFull(Options, Volume, 3) with Options at index 2, ScreenID is 2, ID is Volume's index
        // there and Param is 3.
        if (!findScreen(p[0], &c->ScreenID)) {
          notFound(spec.screenMissing, p[0]);
          parameterError(spec);
          return false;
        }
        if (!target(spec, c->ScreenID, p[1], &c->ID)) return false;
        checkSupported(spec, c->ScreenID, c->ID);
        if (spec.form == Form::ScreenElementValue) c->Param = value(spec, p[2]);
        return true;
      }
      case Form::Seconds:
        c->Param = readNumber(p[0].c_str());
        // The negated test also catches NaN, along with 0, negative times and plain words.
        if (!(c->Param > 0))
          feReport("Frontend Script: Illegal value for wait command in commandlist <" + listName_ + ">" + where(true));
        return true;
      case Form::Screen:
        if (!findScreen(p[0], &c->ScreenID)) {
          notFound(spec.screenMissing, p[0]);
          parameterError(spec);
          return false;
        }
        return true;
      case Form::Indirector: {
        std::int32_t index = -1;
        if (!findElement(ownScreen_, p[0], &index)) {
          notFound(spec.elementMissing, p[0]);
          parameterError(spec);
          return false;
        }
        // A wrong element type is reported, yet the command is still built.
        frontendelement* e = element(ownScreen_, index);
        if (!e || e->GetType() != ET_INDIRECTOR)
          feReport("Frontend Script: Error in GotoScreenIndirect() element <" + p[0] + "> isn't an indirector" +
                   listTail());
        // The index goes into Param while ID and ScreenID keep -1. A float holds whole numbers
        // exactly up to 16777216.
        c->Param = static_cast<float>(index);
        return true;
      }
      case Form::ElementSource: {
        c->ScreenID = ownScreen_;
        // The first name fills ID and the second, by its index, Param; both are looked up on the
        // own screen.
        if (!findElement(ownScreen_, p[0], &c->ID)) {
          notFound(spec.elementMissing, p[0]);
          return false;
        }
        checkSupported(spec, ownScreen_, c->ID);
        std::int32_t source = -1;
        if (!target(spec, ownScreen_, p[1], &source)) return false;
        c->Param = static_cast<float>(source);
        return true;
      }
      case Form::SampleId: {
        // An unknown sample leaves its negative index in Param and the command stays in the list.
        const std::int32_t index = engine_->FindSample(p[0].c_str());
        if (index < 0) feReport("Failed to find sampleid " + p[0]);
        c->Param = static_cast<float>(index);
        return true;
      }
      case Form::Switch01:
        c->Param = readNumber(p[0].c_str());
        // Both values are exact in a float, so a direct comparison works. A word reads as 0 and
        // passes.
        if (c->Param != 0.0f && c->Param != 1.0f)
          feReport("Frontend Script: Illegal value for BackEnable command in commandlist <" + listName_ + ">" +
                   where(true));
        return true;
      case Form::Nothing: return true;
    }
    // Each case above returns, so this is reached only by a value outside the enum.
    return false;
  }

  // Goto and Switch stay within the own screen. An unknown button drops the command, while an
  // element that does not take FE_SELECT is reported and kept.
  bool fillGoto(const CommandSpec& spec, const std::string& name, FECommand* c) const {
    const bool isGoto = spec.code == FE_GOTO;
    if (!findElement(ownScreen_, name, &c->ID)) {
      feReport("Frontend Script: Undefined button <" + name + (isGoto ? "> in goto command" : "> in switch command") +
               " in commandlist <" + listName_ + ">" + where(true));
      notFound(spec.elementMissing, name);
      parameterError(spec);
      return false;
    }
    frontendelement* e = element(ownScreen_, c->ID);
    if (!e || !e->Supported(FE_SELECT))
      feReport(std::string(isGoto ? "Frontend Script:  Illegal Goto(" : "Frontend Script:  Illegal Switch(") + name +
               ") - " + name + " isn't a button" + listTail());
    return true;
  }

  // Not owned, like the engine pointer below; the parser lives within one ParseCommandList call
  // and uses both just for that time.
  frontendelement* owner_;
  std::string listName_;
  CFrontEnd* engine_ = nullptr;
  std::int32_t ownScreen_ = -1;
};

}  // namespace

// The result is an array made with new[], so it has to be released with delete[]. Null with a
// count of 0 stands for a null text, no front end or a list with no usable command.
FECommand* frontendelement::ParseCommandList(const char* text, const char* listName, std::int32_t* count) {
  *count = 0;
  if (!GetFrontEnd() || !text) return nullptr;
  // A null list name becomes an empty one, since a std::string cannot be built from a null
  // pointer.
  std::vector<FECommand> commands = ListParser(this, listName ? listName : "").parse(text);
  if (commands.empty()) return nullptr;
  FECommand* out = new FECommand[commands.size()];
  for (std::size_t i = 0; i < commands.size(); ++i) out[i] = commands[i];
  *count = static_cast<std::int32_t>(commands.size());
  return out;
}
