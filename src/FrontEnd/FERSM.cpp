/*
 * Shows a 3D model per state inside its own screen rectangle, with an optional animation. LoadAtom
 * fills a state's record: the model and animation come from the engine's lists, while the model
 * instance belongs to the record. Message changes the state and queues the change list, but posts
 * no game message. Render maps the rectangle to the screen, switches the view to it, binds the
 * animation to the instance if needed, draws, and then sets the engine's view up again. An
 * animation entry is bound to one instance at a time, which Render tracks through the entry's
 * Instance field.
 */
#include "FrontEnd/FERSM.h"

#include "D3DCore8/D3DCore.h"
#include "FrontEnd/FEButton.h"
#include "FrontEnd/FEReport.h"
#include "FrontEnd/FEStateElement.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/SceneCore.h"
#include "animation/ModelAnim.h"
#include "platform/crt/Crt.h"
#include "utility/blockFile.h"

#include <cstdio>

// The model itself was fetched from the engine by index, so it is not destroyed with the record.
RSMAtom::~RSMAtom() {
  if (ModelInst) DestroyModelInst(ModelInst);
}

void MapRSMViewport(const std::int32_t viewport[4], std::uint32_t width, std::uint32_t height, bool wide,
                    std::int32_t out[4]) {
  // The products are formed in 64 bits so a large coordinate times the screen size does not
  // overflow, and the multiplication comes first to keep precision: 100 * 800 / 640 is 125, while
  // 100 / 640 would already be 0.
  const std::int64_t w = width, h = height;
  const auto l = static_cast<std::int32_t>(viewport[0] * w / 640);
  const auto t = static_cast<std::int32_t>(viewport[1] * h / 480);
  const auto r = static_cast<std::int32_t>(viewport[2] * w / 640);
  const auto b = static_cast<std::int32_t>(viewport[3] * h / 480);
  // The input is left, top, right, bottom on a 640 by 480 screen; the output is left, top, width,
  // height. Wide mode keeps three quarters of the width and moves the left edge in by an eighth,
  // so the centre stays put: 160 to 480 on a 1280 screen gives 320 to 960, then left 400 and width
  // 480, both centred on 640.
  if (wide) {
    out[0] = static_cast<std::int32_t>(static_cast<float>(l) + 0.125f * static_cast<float>(r - l));
    out[2] = static_cast<std::int32_t>(0.75f * static_cast<float>(r - l));
  } else {
    out[0] = l;
    out[2] = r - l;
  }
  out[1] = t;
  out[3] = b - t;
}

void frontendelement_rsm::LoadAtom(CBlock* element, CBlock* state, RSMAtom* atom, std::int32_t index) {
  CFrontEnd* fe = GetFrontEnd();
  const std::string where = fe->WhereText(false);
  char value[MAX_PARAMETER_VALUE_LENGTH + 1];

  std::string file;
  // A "name" is taken relative to the script folder and wins over "namefull", which is used as
  // written; the animation keys below work the same way.
  if (state->parseString("name", value, sizeof value))
    file = std::string(fe->ScriptFolder) + value;
  else if (state->parseString("namefull", value, sizeof value))
    file = value;
  else
    feReport("FrontEnd Script: Missing name for RSM" + where);
  if (!file.empty()) {
    atom->Model = fe->GetRSM(fe->AddRSM(file.c_str()));
    if (!atom->Model) {
      feReportCheck("FrontEnd Script: Failed to load RSM <" + file + ">" + where,
                    ("Atom[" + std::to_string(index) + "].Model != NULL").c_str());
    } else {
      atom->ModelInst = CreateModelInst(atom->Model);
      if (!atom->ModelInst)
        feReportCheck("FrontEnd: no model instance", ("Atom[" + std::to_string(index) + "].ModelInst != NULL").c_str());
    }
  }

  atom->Anim = -1;
  std::string anim;
  if (state->parseString("anim", value, sizeof value))
    anim = std::string(fe->ScriptFolder) + value;
  else if (state->parseString("animfull", value, sizeof value))
    anim = value;
  if (!anim.empty()) {
    atom->Anim = fe->AddAnim(anim.c_str());
    CModelAnim* a = fe->GetAnim(atom->Anim);
    if (!a || a->loadResult != ANIM_LOAD_OK) {
      feReportCheck("FrontEnd: animation <" + anim + "> did not load", "AnimInfo->Anim->GetAnimError() == ANIM_OK");
    } else {
      a->useOwnClock = 0;  // the real-time clock
      if (atom->Model && atom->Model->classId >= ModelClassManager::GetNumClasses())
        feReportCheck("FrontEnd: model class out of range", "id < numClasses");
      // With no instance on record, the next Render that uses this entry has to attach it afresh.
      fe->Anim[static_cast<std::size_t>(atom->Anim)].Instance = nullptr;
    }
  }

  float v[4];
  bool found = false;
  if (state->parseString("viewportid", value, sizeof value)) {
    found = fe->FindPosition(value, v);
    if (!found) feReport(std::string("Frontend Script: Error reading viewportid <") + value + ">" + fe->WhereText(true));
  }
  // A named position that cannot be found is reported, and the explicit viewport is then tried as
  // a fallback.
  if (!found) {
    found = state->parseVector4("viewport", v);
    if (!found) feReport("FrontEnd Script: Missing viewport command" + where);
  }
  if (found) {
    for (int i = 0; i < 4; ++i) atom->Viewport[i] = feTruncate(v[i]);
    atom->HasViewport = true;
  }

  if (state->parseString("playtype", value, sizeof value)) {
    if (crt::stricmp(value, "once") == 0)
      atom->PlayType = FE_PLAY_ONCE;
    else if (crt::stricmp(value, "cycle") == 0)
      atom->PlayType = FE_PLAY_CYCLE;
    else if (crt::stricmp(value, "pingpong") == 0)
      atom->PlayType = FE_PLAY_PINGPONG;
    else
      feReport("FrontEnd Script: Illegal argument for playtype" + where);
  }
  // The element's value is read if the state has none, so "false" in a state overrides "true" on
  // the element.
  if (state->parseString("WideScreenAdjust", value, sizeof value) ||
      element->parseString("WideScreenAdjust", value, sizeof value)) {
    if (crt::stricmp(value, "true") == 0)
      atom->WideScreenAdjust = true;
    else if (crt::stricmp(value, "false") != 0)
      feReport(std::string("FrontEnd Script: Illegal parameter <") + value + "> for WideScreenAdjust" +
               fe->WhereText(true));
  }
  if (!state->parseInt("multimaterial", &atom->MultiMaterial) && !element->parseInt("multimaterial", &atom->MultiMaterial))
    atom->MultiMaterial = 0;
}

void frontendelement_rsm::Load(CBlock* block, std::int32_t pass) {
  CFrontEnd* fe = GetFrontEnd();
  if (pass == 1) {
    LoadCommandList(block, "change", &CommandList);
    return;
  }
  if (pass != 0) return;
  FEStateRange range;
  LoadStateRange(this, block, "default", true, &range);
  NumStates = range.NumStates;
  DefaultState = CurrentState = range.DefaultState;
  MinClamp = range.MinClamp;
  MaxClamp = range.MaxClamp;
  ReadTrueFalse(this, block, "clamp", "FrontEnd Script: Error in clamp command", &Clamp);
  ReadTrueFalse(this, block, "clearz", "FrontEnd Script: Error in clearz command", &ClearZ);
  Atom = std::make_unique<RSMAtom[]>(static_cast<std::size_t>(NumStates));
  for (std::int32_t i = 0; i < NumStates; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "state%d", static_cast<int>(i));
    CBlock* state = nullptr;
    if (!block->findSubBlock(name, &state) || !state) {
      feReport("FrontEnd Script: Failed to find state" + std::to_string(i) + fe->WhereText(false));
      // The record stays without a model and a viewport, so Render draws nothing for this state.
      continue;
    }
    fe->PushLoadPath(name);
    LoadAtom(block, state, &Atom[static_cast<std::size_t>(i)], i);
    fe->PopLoadPath();
  }
  ParseMapList(this, block, "inmap", &InMap);
  ParseMapList(this, block, "outmap", &OutMap);
}

void frontendelement_rsm::SetState(std::int32_t state) {
  if (AcceptState(state, NumStates, false, "NewState == STATE_DISABLED || (NewState >= 0 && NewState < NumStates)"))
    CurrentState = state;
}

std::int32_t frontendelement_rsm::MapIn(std::int32_t value) { return MapThrough(InMap, value); }
std::int32_t frontendelement_rsm::MapOut(std::int32_t value) { return MapThrough(OutMap, value); }

void frontendelement_rsm::RestartModel() {
  if (Invisible || !Atom || CurrentState < 0 || CurrentState >= NumStates) return;
  const RSMAtom& atom = Atom[static_cast<std::size_t>(CurrentState)];
  // The start time is stored on the model, not on the instance, so other instances of the same
  // model see it too.
  if (atom.ModelInst && atom.ModelInst->GetModel())
    atom.ModelInst->GetModel()->SetMaterialValue(static_cast<float>(frontEndNow()));
}

void frontendelement_rsm::Message(std::int32_t code, std::int32_t fromScreen, std::int32_t fromElement, float value,
                                  std::int32_t) {
  CFrontEnd* fe = GetFrontEnd();
  auto queue = [&] {
    if (CommandList.NumCommands) fe->QueueCommandList(&CommandList);
  };
  // The change list runs for a real change alone; STATE_LEAVE and the present state return first.
  // FE_CHANGE and steps call queue directly and run it regardless.
  auto setTo = [&](std::int32_t s) {
    if (s == STATE_LEAVE || s == CurrentState) return;
    CurrentState = s;
    if (s != STATE_DISABLED) RestartModel();
    queue();
  };
  switch (code) {
    case FE_INCREMENT:
    case FE_DECREMENT: {
      std::int32_t lo = 0, hi = 0;
      ClampRange(NumStates, MinClamp, MaxClamp, &lo, &hi);
      CurrentState = StepStateByMessage(this, code, CurrentState, lo, hi, Clamp, "CurrentState != STATE_DISABLED");
      RestartModel();
      queue();
      return;
    }
    case FE_CHANGE: queue(); return;
    case FE_SET: {
      const std::int32_t s = MapIn(feTruncate(value));
      if (AcceptState(s, NumStates, true,
                      "NewState == STATE_DISABLED || NewState == STATE_LEAVE || (NewState >= 0 && NewState < NumStates)"))
        setTo(s);
      return;
    }
    case FE_CLONE: {
      frontendelement* source = CloneSource(this, fromScreen, fromElement);
      if (!source) return;
      const std::int32_t s = MapIn(source->MapOut(source->GetState()));
      if (AcceptState(s, NumStates, true, "NewState >= -2 && NewState < NumStates")) setTo(s);
      return;
    }
    // Restarts the current state's animation and leaves the state and the change list alone. A
    // disabled element has no current record and ends in the report. The play type is set again
    // because the animation lives in the engine's list, where another record with the same index
    // may have set its own.
    case FE_RESETANIM: {
      const RSMAtom* atom = Atom && CurrentState >= 0 && CurrentState < NumStates
                                ? &Atom[static_cast<std::size_t>(CurrentState)]
                                : nullptr;
      CModelAnim* anim = atom ? fe->GetAnim(atom->Anim) : nullptr;
      if (!anim) {
        feReportCheck("No animation assigned !", "Atom[CurrentState].Anim != -1");
        return;
      }
      anim->Reset();
      anim->loopMode = static_cast<std::uint32_t>(atom->PlayType);
      return;
    }
    case FE_DISABLE: {
      const std::int32_t s = MapIn(STATE_DISABLED);
      // STATE_LEAVE returns here, so the range check below need not allow it.
      if (s == STATE_LEAVE || s == CurrentState) return;
      if (!AcceptState(s, NumStates, false, "NewState < NumStates")) return;
      CurrentState = s;
      queue();
      return;
    }
    default: feReportCheck("FrontEnd: rsm message not supported", "false");
  }
}

void frontendelement_rsm::Render() {
  if (CurrentState == STATE_DISABLED || Invisible) return;
  if (!Atom || CurrentState < 0 || CurrentState >= NumStates) {
    feReportCheck("FrontEnd: rsm state out of range", "CurrentState >= 0 && CurrentState < NumStates");
    return;
  }
  RSMAtom& atom = Atom[static_cast<std::size_t>(CurrentState)];
  // A state whose model, instance or viewport failed at load has nothing to draw.
  if (!atom.Model || !atom.ModelInst || !atom.HasViewport) return;
  CFrontEnd* fe = GetFrontEnd();
  const FEViewSetup view = fe->ViewSetup;
  std::int32_t r[4];
  MapRSMViewport(atom.Viewport, GetScreenWidth(), GetScreenHeight(), fe->WideScreen && atom.WideScreenAdjust, r);
  // The values are cast to unsigned below, where a left edge of -1 would become 4294967295. The
  // returns up to here all precede the viewport change, so none of them leaves the view altered.
  if (r[2] <= 0 || r[3] <= 0 || r[0] < 0 || r[1] < 0) return;
  SetViewportAndProjection(view.DisplayType, view.Aspect, static_cast<std::uint32_t>(r[0]),
                           static_cast<std::uint32_t>(r[1]), static_cast<std::uint32_t>(r[2]),
                           static_cast<std::uint32_t>(r[3]), view.ViewWidth, view.ViewHeight, view.Near, view.Far,
                           view.Orthographic);
  // The callback gets the instance after the viewport is set and before the animation update and
  // the drawing.
  if (Callback) fe->CallDrawCallback(GetScreen()->Index, Index, atom.ModelInst);
  if (ClearZ) D3DCore.ClearDepth();
  if (atom.Anim >= 0 && atom.Anim < static_cast<std::int32_t>(fe->Anim.size())) {
    FEAnimEntry& entry = fe->Anim[static_cast<std::size_t>(atom.Anim)];
    CModelAnim* anim = entry.Anim.get();
    if (anim && anim->loadResult == ANIM_LOAD_OK) {
      // Attaching is needed just when the entry was last bound to another instance, for example
      // after a switch between two states that share an animation index. The play type is set
      // along with it, since it belongs to the record now in use.
      if (entry.Instance != atom.ModelInst) {
        CModelClass* modelClass = ModelClassManager::GetClass(atom.Model->classId);
        if (!anim->Attach(modelClass, atom.ModelInst)) {
          feReportCheck("FrontEnd: animation does not fit the model", "OK");
          // Clearing the instance keeps Update from running on a failed binding; the model is
          // still drawn, and the next Render tries to attach again.
          entry.Instance = nullptr;
        } else {
          entry.Instance = atom.ModelInst;
          anim->loopMode = static_cast<std::uint32_t>(atom.PlayType);
        }
      }
      if (entry.Instance) anim->Update(0);
    }
  }
  // The material is chosen on the model, which other instances may share, so it has to be selected
  // right before each draw.
  atom.Model->SelectMaterial(atom.MultiMaterial);
  atom.ModelInst->Render();
  // Elements drawn after this one would otherwise inherit the model's viewport and projection.
  fe->SetupView();
}
