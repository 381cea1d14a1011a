// Runs a shell command line for tests of the project's commands and scripts, as a user would
// type it: standard output and error together, and the exit status. Commands run without the
// sanitizer runtime that a sanitized test run preloads.
#pragma once

#include <string>

struct CommandResult {
    int status = -1; // -1 when the command did not end by itself
    std::string output;
};

// The text as one single-quoted shell word.
std::string shellQuoted(const std::string &text);
CommandResult runShellCommand(const std::string &commandLine);
