// The viewer's globals (app/scene_state.h) shared by every test of a binary that drives the
// handlers or the frame: each such test starts from them as the program does.
#pragma once

// No key held or pressed, the camera new at its start pose (axes not yet taken from a frame), an
// 800 x 600 window with the pointer at its centre, filled polygons, no step, no program, no
// pointer travel, a new frame timer. The terrain, the sky and the textures are left as they are.
void resetSceneState();
