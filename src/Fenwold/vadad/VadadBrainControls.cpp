// The player machine brain's control set-up: the developer's control file and the masks
// of the player's control style, or of the AI that drives the machine.
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/flow/DemoFile.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/InputMap.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "ai/WalkerActuator.h"
#include "global/ProjectData.h"
#include "utility/blockFile.h"

namespace {

constexpr const char* CONTROL_CONFIG_FILE = "data\\ControlConfig.txt";
constexpr std::uint32_t MAX_CONTROL_CONFIG_NESTING = 8;

std::int32_t playerSetting(const std::int32_t (&values)[LINK_PLAYERS], std::int32_t slot) {
  return slot >= 0 && slot < static_cast<std::int32_t>(LINK_PLAYERS) ? values[slot] : 0;
}

}  // namespace

void CVadadBrain::readControlConfig() {
  SimpleList<CBlock*> blocks;
  if (!loadBlockFile(CONTROL_CONFIG_FILE, blocks, MAX_CONTROL_CONFIG_NESTING) || !blocks.head || !blocks.head->value) {
    blocks.deleteAllItems();
    return;
  }
  CFEGameLink& link = feLink();
  const std::int32_t mapped = mapControlStyleId(playerSetting(link.PlayerControlStyle, d_playerIndex), false);
  d_controlStyle = mapped;
  // With the front end in use its own assignments stand.
  if (getProjData()->BypassFrontEnd) readControlConfigBlock(blocks.head->value, mapped, link.ConfigBinding);
  blocks.deleteAllItems();
}

bool CVadadBrain::readControlBinding(CBlock* block, const char* action, std::uint32_t* binding, std::int32_t kind) {
  return readControlConfigKey(block, action, binding, kind);
}

void CVadadBrain::applyControlStyle() {
  if (const CInputMap* driver = aiInputMap()) {
    // A driven machine answers its driver's stick and fire button, whatever the player who
    // shares its index has chosen.
    d_invertAim = 0;
    fillDrivenControls(driver->getButtonBitTable(), CMechActuator::FIRE_BUTTON, &d_controls, &d_controlStyle);
  } else {
    CFEGameLink& link = feLink();
    d_invertAim = playerSetting(link.PlayerInvertAim, d_playerIndex);
    ResolveKeyBindings();
    // In a multiplayer game the styles of the player slots start one further on.
    const std::int32_t slot = link.gametype == 0 ? d_playerIndex : d_playerIndex + 1;
    const std::int32_t mapped = mapControlStyleId(playerSetting(link.PlayerControlStyle, slot), true);
    if (mapped == VADAD_STYLE_KEYBOARD_MOUSE) d_autoAimEnabled = 0;
    else d_invertAim = 0;  // invert aim only acts on the mouse
    const std::uint32_t* resolved = getProjData()->resolvedBindings;
    // A replayed keyboard and mouse mean what they meant to the recording's player.
    const TDemoBindings* recorded = getDemoFile().replayBindings();
    if (recorded && d_playerIndex == 0 && mapped == VADAD_STYLE_KEYBOARD_MOUSE) {
      resolved = recorded->resolved;
      d_invertAim = recorded->invertAim ? 1 : 0;
    }
    fillVadadControls(mapped, resolved, playerInputMap(), &d_controls, &d_controlStyle);
  }
  // Last, in every style: the direct-walk planner presses the masks just made.
  const std::uint32_t* m = d_controls.mask;
  const std::uint32_t walk[6] = {m[VC_MOVE_FORWARD], m[VC_MOVE_BACKWARD],   m[VC_TURN_LEFT],
                                 m[VC_TURN_RIGHT],   m[VC_PLANE_TURN_LEFT], m[VC_PLANE_TURN_RIGHT]};
  startDirectWalk(walk);
}
