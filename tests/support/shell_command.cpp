#include "shell_command.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/wait.h>

std::string shellQuoted(const std::string &text) {
    std::string out = "'";
    for (const char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

namespace {

// A sanitized test run preloads its runtime; the system's shells and tools are not built for it,
// and its leak check would change their exit status. Only for the command: a viewer the test
// starts afterwards needs the preload again.
class WithoutPreload {
public:
    WithoutPreload() {
        if (const char *preload = std::getenv("LD_PRELOAD")) {
            saved = preload;
            unsetenv("LD_PRELOAD");
        }
    }
    ~WithoutPreload() {
        if (saved) {
            setenv("LD_PRELOAD", saved->c_str(), 1);
        }
    }
    WithoutPreload(const WithoutPreload &) = delete;
    WithoutPreload &operator=(const WithoutPreload &) = delete;

private:
    std::optional<std::string> saved;
};

} // namespace

CommandResult runShellCommand(const std::string &commandLine) {
    CommandResult result;
    FILE *pipe = nullptr;
    {
        const WithoutPreload withoutPreload;
        pipe = popen((commandLine + " 2>&1").c_str(), "r");
    }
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
