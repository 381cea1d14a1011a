// The window-system callbacks other than display. Key events only record what is held and what
// was pressed since the last tick; the idle tick applies those keys; the mouse turns the camera
// directly by the pointer's travel, re-centring the pointer each time.
#pragma once

void onKeyDown(unsigned char key, int x, int y);
void onKeyUp(unsigned char key, int x, int y);
void onSpecialKeyDown(int key, int x, int y);
void onSpecialKeyUp(int key, int x, int y);
void onPassiveMotion(int x, int y);
void onReshape(int width, int height);
void onIdle();

void updateMovement();
// Warps the pointer to the window's centre; the next travel counts from where it then is.
void centrePointer();
// The mouse-look rule without the window-system calls: the pointer is now at (x, y), and the
// camera turns by its travel since it was last seen or warped. True when it turned, and the
// pointer must go back to the centre, where the next travel is then counted from.
bool applyMouseLook(int x, int y);

constexpr float mouseSensitivity = 0.25f; // degrees per pixel
constexpr float pitchLimit = 45.0f;       // degrees
