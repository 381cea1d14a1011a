// Runs the real generate_resources executable, for what only a process shows: its exit status
// and everything it prints.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct GeneratorRun {
    int exitStatus;
    std::string output; // standard output and standard error together
};

// `arguments` is appended to the command line as it stands; keep paths free of spaces.
GeneratorRun runGenerator(const std::string &arguments);

// Starts the executable with these arguments, its standard output thrown away, and returns at
// once, for runs to kill midway, to run side by side or to measure; -1 when it cannot start.
pid_t startGenerator(const std::vector<std::string> &arguments);

int lineCount(const std::string &text);
