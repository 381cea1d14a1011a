// Measures how long one frame's drawing takes with the monotonic counter. Nothing steers by it:
// camera movement uses a fixed step per tick.
#pragma once

#include <cstdint>

class FrameTimer {
public:
    void start();
    void stop();

    // Single precision on purpose: ticks x 1000 keeps 24 significant bits, the figure the viewer
    // has always produced and its tests pin. Computing in double would change it.
    static double millisecondsBetween(std::int64_t startCount, std::int64_t endCount,
                                      std::int64_t frequency);

    double elapsedMs = 0.0;
    std::int64_t frequency = 0;  // counts per second
    std::int64_t startCount = 0; // counts
    std::int64_t endCount = 0;   // counts
};
