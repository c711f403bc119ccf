#pragma once
// ===========================================================================================
// STAND-IN for the god camera state: its handler (type 5) and record are inert. Replaced by
// the god camera's files when they are built.
// ===========================================================================================
class CCameraStateHandler;
class CCameraState;

// The god camera's shared handler (type 5) and one camera's record of it.
CCameraStateHandler* createGodCameraHandler();
CCameraState* createGodCameraState();
