// Runs the real terrain-import executable, for what only a process shows: its exit status
// and everything it prints (standard output and standard error together).
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "shell_command.h"

// `arguments` is appended to the command line as it stands; keep paths free of spaces.
CommandResult runGenerator(const std::string &arguments);

// Starts the executable with these arguments, its standard output thrown away, and returns at
// once, for runs to kill midway, to run side by side or to measure; -1 when it cannot start.
pid_t startGenerator(const std::vector<std::string> &arguments);
