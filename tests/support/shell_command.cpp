#include "shell_command.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

std::string shellQuoted(const std::string &text) {
    std::string out = "'";
    for (const char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

CommandResult runShellCommand(const std::string &commandLine) {
    // A sanitized test run preloads its runtime; the system's shells and tools are not built for
    // it, and its leak check would change their exit status.
    unsetenv("LD_PRELOAD");
    CommandResult result;
    FILE *pipe = popen((commandLine + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> buffer{};
    while (const std::size_t count = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        result.output.append(buffer.data(), count);
    }
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
