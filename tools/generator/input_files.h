// Every file an import reads, for a cache of imported scenes that must notice a change to any of
// them: the elevation model, its sidecars (world file, .hdr, .prj, .aux.xml, overviews) and, for
// a dataset made of others such as a VRT, their files in turn. Only headers are read.
#pragma once

#include <string>
#include <vector>

#include "heightmap_import.h"

struct InputFiles {
    std::vector<std::string> paths; // absolute, each once, in the order the datasets list them
    std::string error;              // one line naming the file and the fault; empty on success
};

// Each file is opened as the import opens it, so it lists what the import checked before reading,
// and never blocks nor leaves the machine. An empty path names no file.
InputFiles listInputFiles(const std::vector<std::string> &elevationModels, const RawLayout &raw,
                          const std::string &drapePath, const std::string &colourTablePath);
