#pragma once
// The game flow's start-up, frame and shut-down functions, as WinMain calls them.
#include <cstdint>

// Entries of the light-effect pool that level load creates.
constexpr std::uint32_t LEVEL_LIGHT_EFFECTS = 32;

// Before the window exists. False ends the program with code 0.
bool PreWindowStartup();
// After the window exists. False closes the window; no frame runs.
bool GameStartup();
// One pass of the game; false closes the window.
bool GameFrame();
void GameShutdown();
// Last of all; also called when another instance's window exists.
void FinalShutdown();
