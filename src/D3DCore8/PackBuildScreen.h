#pragma once
// The pack-file builder's progress screen and statistics log, drawn and written through
// the render core: installed by D3DCore::Init, removed by D3DCore::Shutdown.
void installPackBuildScreen();
void removePackBuildScreen();
