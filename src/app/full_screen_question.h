// The question the viewer asks before its first frame. Tests and benchmarks find its box on the
// display by the caption.
#pragma once

inline constexpr const char *fullScreenQuestion = "Would You Like To Run In Fullscreen Mode?";
inline constexpr const char *fullScreenCaption = "Start FullScreen?";
