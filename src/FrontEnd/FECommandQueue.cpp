// The command queue and the game-message ring. Elements queue their event lists; every
// frame the engine runs them one command at a time on the frame clock (a Wait holds its
// list; waits add up from the time the list was queued), and an input first finishes every
// pending list at once. The ring carries what the owner must act on, ExitFrontEnd above all.
#include "Audio/AudioManager.h"
#include "FrontEnd/FEReport.h"
#include "FrontEnd/FrontEnd.h"

void CFrontEnd::QueueCommandList(FECommandList* list) {
  if (!list || list->NumCommands <= 0 || !list->Command) {
    feReportCheck("FrontEnd: queued an empty command list", "List->NumCommands > 0");
    return;
  }
  if (list->Command[0].Code == FE_NOSKIP) NoSkip = true;
  if (list->Command[0].Code == FE_NEVERSKIP) NoSkip = NeverSkip = true;
  for (std::int32_t slot = 0; slot < FE_QUEUE_SLOTS; ++slot) {
    if (QueueList[slot]) continue;
    QueueList[slot] = list;
    QueuePosition[slot] = 0;
    QueueWaitUntil[slot] = frontEndNow();
    QueueWaitFrame[slot] = -1.0;
    QueueRestart = true;
    return;
  }
  feReport("FrontEnd: Command queue overflow!");
}

bool CFrontEnd::AnyListQueued() const {
  for (const FECommandList* list : QueueList)
    if (list) return true;
  return false;
}

// ExitFrontEnd waits for every other list to end; of several lists waiting at their own
// ExitFrontEnd, the lowest slot goes on, so that two of them cannot wait for each other.
bool CFrontEnd::OtherListBlocksExit(std::int32_t slot) const {
  for (std::int32_t s = 0; s < FE_QUEUE_SLOTS; ++s) {
    const FECommandList* other = QueueList[s];
    if (s == slot || !other) continue;
    const std::int32_t pos = QueuePosition[s];
    const bool waitingToExit = pos < other->NumCommands && other->Command[pos].Code == FE_EXITFRONTEND;
    if (!waitingToExit || s < slot) return true;
  }
  return false;
}

void CFrontEnd::ProcessCommandQueue(bool ignoreWaits) {
  bool honourWaits = !ignoreWaits;
  std::int32_t commandsRun = 0;
  do {
    QueueRestart = false;
    for (std::int32_t slot = 0; slot < FE_QUEUE_SLOTS; ++slot) {
      while (FECommandList* list = QueueList[slot]) {
        if (honourWaits && (frontEndNow() < QueueWaitUntil[slot] || frontEndNow() == QueueWaitFrame[slot])) break;
        const std::int32_t pos = QueuePosition[slot];
        if (pos < 0 || pos >= list->NumCommands || !list->Command) {
          QueueList[slot] = nullptr;
          break;
        }
        const FECommand& command = list->Command[pos];
        if (command.Code == FE_EXITFRONTEND && OtherListBlocksExit(slot)) {
          QueueWaitUntil[slot] += 1.0;
          break;
        }
        if (commandsRun >= FE_COMMANDS_PER_CALL) {
          // A cycle of lists queueing each other would otherwise never end.
          feReport("Failed to process command queue. Too much recursion!");
          return;
        }
        // The slot moves on before the command runs: the command may empty the queue
        // (a screen change) or queue lists of its own.
        QueuePosition[slot] = pos + 1;
        if (pos + 1 >= list->NumCommands) QueueList[slot] = nullptr;
        ++commandsRun;
        RunCommand(slot, list, command, &honourWaits);
      }
    }
  } while (QueueRestart);
  if (!AnyListQueued()) NoSkip = NeverSkip = false;
}

void CFrontEnd::FlushCommandQueue() {
  for (std::int32_t pass = 0; pass < FE_FLUSH_PASSES; ++pass) {
    if (!AnyListQueued()) return;
    ProcessCommandQueue(true);
  }
  if (!AnyListQueued()) return;
  NoSkip = NeverSkip = false;
  feReport("Failed to flush command queue. Too much recursion!");
}

bool CFrontEnd::RunCommand(std::int32_t slot, const FECommandList* list, const FECommand& command,
                           bool* honourWaits) {
  auto elementOf = [this](std::int32_t screen, std::int32_t index) -> frontendelement* {
    if (screen < 0 || screen >= NumScreens) return nullptr;
    return Screen[static_cast<std::size_t>(screen)].GetElement(index);
  };
  const std::int32_t code = command.Code;
  switch (code) {
    case FE_INCREMENT:
    case FE_DECREMENT:
    case FE_CHANGE:
    case FE_SET:
    case FE_FORCESET:
    case FE_CLONE:
    case FE_RESETANIM:
    case FE_APPENDTEXT:
    case FE_DELETETEXT:
    case FE_APPENDSPACE:
    case FE_CLEARTEXT:
    case FE_DISABLE:
      if (frontendelement* target = elementOf(command.ScreenID, command.ID))
        target->Message(code, command.SenderScreen, command.SenderID, command.Param, 0);
      return true;
    case FE_GET: {
      frontendelement* sender = elementOf(command.SenderScreen, command.SenderID);
      frontendelement* source = elementOf(command.SenderScreen, command.ID);
      if (sender && source) sender->SetState(source->MapOut(source->GetState()));
      return true;
    }
    case FE_SAMPLE:
    case FE_STOPSAMPLE: {
      const std::int32_t i = feTruncate(command.Param);
      if (i < 0 || i >= NumSamples || !AudioManager) return true;
      if (code == FE_SAMPLE) {
        if (SampleIsStream[i])
          StreamHandle[i] = AudioManager->openStream(SampleStreamName[i].c_str(), false, StreamVolume, 1);
        else
          PlaySampleIndex(i);
      } else if (SampleIsStream[i]) {
        if (StreamHandle[i] >= 0) AudioManager->closeStream(StreamHandle[i]);
        StreamHandle[i] = -1;
      } else {
        AudioManager->stopSampleEffects(SampleHandle[i]);
      }
      return true;
    }
    case FE_GOTO:
    case FE_SWITCH: {
      std::int32_t destination = command.ID;
      if (list->FromButton) {
        if (FEEnabledTargetFinder find = getFEEnabledTargetFinder()) {
          const std::int32_t found = find(*list);
          if (found >= 0) destination = found;
        }
      }
      if (command.ScreenID < 0 || command.ScreenID >= NumScreens) return true;
      // The list's own screen takes both the messages and the selection.
      CFEScreen& screen = Screen[static_cast<std::size_t>(command.ScreenID)];
      frontendelement* target = screen.GetElement(destination);
      if (!target) return true;
      if (code == FE_GOTO) {
        if (frontendelement* current = screen.GetElement(screen.CurrentElement))
          current->Message(FE_DESELECT, command.SenderScreen, command.SenderID, 0.0f, 0);
        target->Message(FE_SELECT, command.SenderScreen, command.SenderID, 0.0f, 0);
      }
      screen.CurrentElement = destination;
      return true;
    }
    case FE_GOTOSCREEN:
    case FE_SWITCHSCREEN:
      if (command.ScreenID < 0 || command.ScreenID >= NumScreens) return true;
      if (code == FE_GOTOSCREEN) DeselectCurrent();
      if (CurrentScreen >= 0 && CurrentScreen < NumScreens)
        Screen[static_cast<std::size_t>(CurrentScreen)].CurrentElement = -1;
      CurrentScreen = command.ScreenID;
      Screen[static_cast<std::size_t>(CurrentScreen)].Activate();
      return true;
    case FE_GOTOSCREENINDIRECT: {
      // The indirector is the list's own screen's element, whatever screen is current.
      frontendelement* e = elementOf(command.SenderScreen, feTruncate(command.Param));
      const FEScreenIndirection* indirector =
          e && e->GetType() == ET_INDIRECTOR ? dynamic_cast<const FEScreenIndirection*>(e) : nullptr;
      if (!indirector) {
        feReportCheck("FrontEnd: GotoScreenIndirect without an indirector", "GetType() == ET_INDIRECTOR");
        return true;
      }
      const std::int32_t target = indirector->ScreenForCurrentState();
      if (target < 0 || target >= NumScreens) return true;  // disabled: nowhere to go
      DeselectCurrent();
      const_cast<FECommand&>(command).ScreenID = target;
      CurrentScreen = target;
      Screen[static_cast<std::size_t>(target)].Activate();
      return true;
    }
    case FE_WAIT:
      // After the list's last command the slot is free already and the wait has no effect.
      if (QueueList[slot] == list) {
        QueueWaitUntil[slot] += static_cast<double>(command.Param) * 1000.0;
        // A list queued by input is stamped with the last frame's time: after a slow frame
        // its wait is over by the clock as soon as it begins.
        if (*honourWaits && command.Param > 0.0f) QueueWaitFrame[slot] = frontEndNow();
      }
      return true;
    case FE_NOSKIP:
      NoSkip = true;
      *honourWaits = true;
      return true;
    case FE_SKIP:
      if (!NeverSkip) NoSkip = false;
      return true;
    case FE_NEVERSKIP:
      NoSkip = NeverSkip = true;
      *honourWaits = true;
      return true;
    case FE_BACKENABLE: BackEnable = command.Param != 0.0f; return true;
    case FE_EXITFRONTEND: {
      FEGameMessage exit;
      exit.Code = FE_EXITFRONTEND;
      WriteGameMessage(exit);
      DeselectCurrent();
      return true;
    }
    default: return true;
  }
}

void CFrontEnd::WriteGameMessage(const FEGameMessage& message) {
  const std::int32_t next = (NextFEWrite + 1) % FE_MESSAGE_RING;
  if (next == NextFERead) {
    // Full: the unread messages stay, the new one is refused.
    feReport("Frontend Error: GameMessage buffer overflow");
    return;
  }
  Ring[NextFEWrite] = message;
  NextFEWrite = next;
}

bool CFrontEnd::ReadGameMessage(FEGameMessage* out) {
  if (NextFERead == NextFEWrite) return false;
  *out = Ring[NextFERead];
  NextFERead = (NextFERead + 1) % FE_MESSAGE_RING;
  return true;
}
