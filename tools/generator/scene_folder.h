// Writes the scene's files into their folder as a whole: the new folder is built beside the old
// one and swapped with it in one step, so a failure or a kill at any point leaves the old scene
// or the new one, never a mix. Runs into one folder take turns under a lock.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "scene_files.h"

// Other entries of the folder are carried over; a folder, link or other non-file under one of
// the scene's names is refused and everything left as it was. Returns a one-line error naming
// the folder by its absolute path, or an empty text on success. A wait for another run is said
// on `progress`.
std::string writeScene(const std::string &folder, const std::vector<SceneFile> &files,
                       std::ostream &progress);

// Why the folder cannot take a scene (it is a file, or holds something other than a file under
// a scene file's name), checked before any work; empty when it can.
std::string outputFolderProblem(const std::string &folder);

// The folder as messages name it: absolute, through any symbolic link to it.
std::string absoluteFolder(const std::string &folder);
