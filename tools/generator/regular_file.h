// The files an import reads besides the map (an image to drape, a colour table) are read only
// when they are regular files: a device, a FIFO or a folder named there is refused unread.
#pragma once

#include <cstdint>
#include <string>

struct RegularFile {
    std::uintmax_t size = 0; // bytes
    std::string error;       // a few words that follow the file's name; empty when it is one
};

RegularFile regularFile(const std::string &path);
