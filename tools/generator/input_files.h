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

// `elevationModels` (files and folders of tiles) are opened as the import opens them;
// `otherFiles` (images, tables) as GDAL recognises them, or as plain files. A file that a dataset
// lists is opened in turn only once it is known to be a regular local file, so a listing never
// blocks nor leaves the machine.
InputFiles listInputFiles(const std::vector<std::string> &elevationModels, const RawLayout &raw,
                          const std::vector<std::string> &otherFiles);
