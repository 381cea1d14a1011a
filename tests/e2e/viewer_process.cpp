/*
 * Starts and stops the processes an end-to-end test needs: an Xvfb server, an optional openbox
 * window manager and the viewer itself. Each child is forked, asks to be killed when the test
 * dies, and is ended by its owner's destructor through endProcess, which escalates from SIGTERM to
 * SIGKILL. The viewer's stdout comes back through a non-blocking pipe; readAvailable appends raw
 * bytes to pending, nextLine cuts whole lines from it and records them in lines, and the other
 * readers build on nextLine. Every wait is measured against a steady-clock deadline through
 * remainingMs.
 */
#include "viewer_process.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "x11_driver.h"

namespace {

using Clock = std::chrono::steady_clock;

// Clamps at zero so a passed deadline becomes a zero poll timeout instead of a negative one, which
// poll would treat as waiting for ever.
int remainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// A test that crashes or is killed by its timeout must not leave servers or viewers behind.
void dieWithTheTest() {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

// A pid of -1 means the fork never happened, so there is nothing to end.
void endProcess(pid_t pid) {
    if (pid <= 0) {
        return;
    }
    kill(pid, SIGTERM);
    // Up to 250 checks 20 ms apart give the process about 5 s to exit on SIGTERM before it is
    // killed; either way it is reaped.
    for (int i = 0; i < 250; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// A display number nobody is using, and unlikely to be reused soon: a server that is shutting
// down removes its socket late, which would cut off a new server given the same number.
int unusedDisplayNumber() {
    static int sessionsStarted = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The static counter advances on every attempt and every server, so retries and later
        // sessions in one test process probe different numbers; for pid 1000 the first try is 200
        // + 31000 % 4000 = 3200 and the next 3207. Numbers stay within 200 to 4199.
        const int number = 200 + (getpid() * 31 + (sessionsStarted++) * 7) % 4000;
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        // A number counts as free only when neither its socket nor its lock file exists.
        if (access(socket.c_str(), F_OK) != 0 && access(lock.c_str(), F_OK) != 0) {
            return number;
        }
    }
    // After 100 taken numbers the constructor sees -1 and leaves display empty.
    return -1;
}

} // namespace

XvfbServer::XvfbServer(int width, int height) : width(width), height(height) {
    const int number = unusedDisplayNumber();
    logPath = "/tmp/terrain-e2e-xvfb-" + std::to_string(number) + ".log";
    int displayPipe[2];
    // On failure pid stays -1 and display stays empty, which is what ViewerSession::start checks.
    if (number < 0 || pipe2(displayPipe, O_CLOEXEC) != 0) {
        return;
    }
    pid = fork();
    if (pid == 0) {
        dieWithTheTest();
        close(displayPipe[0]);
        // Only the readiness signal travels through the pipe; it must survive the exec.
        fcntl(displayPipe[1], F_SETFD, 0);
        const std::string name = ":" + std::to_string(number);
        const std::string fd = std::to_string(displayPipe[1]);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        // Sanitizer runs preload their runtime into the viewer; the server is not ours to check.
        unsetenv("LD_PRELOAD");
        const int devNull = open("/dev/null", O_RDWR);
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        // Only stderr goes to the log, and state() reads it back when the server has exited.
        dup2(log, STDERR_FILENO);
        execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-screen", "0",
               screen.c_str(), "-nolisten", "tcp", "-noreset", static_cast<char *>(nullptr));
        // 127 marks a failed exec, as a shell would report it.
        _exit(127);
    }
    close(displayPipe[1]);
    // Xvfb writes its display number and then a line end once it accepts connections; closing
    // the pipe between the two writes would make it give up.
    std::string written;
    pollfd ready{displayPipe[0], POLLIN, 0};
    char byte = 0;
    // Reads a byte at a time, each with its own 10 s poll, and stops at the line end, at end of
    // file or on a poll that times out.
    while (written.find('\n') == std::string::npos && poll(&ready, 1, 10000) == 1 &&
           read(displayPipe[0], &byte, 1) == 1) {
        written += byte;
    }
    // Without the line end the server is not known to accept connections, so display stays empty.
    if (written.find('\n') != std::string::npos) {
        display = ":" + std::to_string(number);
    }
    close(displayPipe[0]);
}

XvfbServer::~XvfbServer() {
    // endProcess skips a server that never forked.
    endProcess(pid);
    unlink(logPath.c_str());
}

std::string XvfbServer::state() const {
    int status = 0;
    // Only an exited server is reported with its log; status is the raw waitpid value, not
    // decoded.
    if (waitpid(pid, &status, WNOHANG) == pid) {
        std::ifstream log(logPath);
        std::string line;
        std::string lastLine;
        while (std::getline(log, line)) {
            lastLine = line.size() > 5 ? line : lastLine; // past Xorg's bare "(EE)" lines
        }
        return "exited with status " + std::to_string(status) + ": " + lastLine;
    }
    // Drops the leading colon of the display name to form the socket path; an empty display leaves
    // just the prefix.
    const std::string socket = "/tmp/.X11-unix/X" + display.substr(display.empty() ? 0 : 1);
    return access(socket.c_str(), F_OK) == 0 ? "running" : "running without a socket";
}

WindowManagerProcess::WindowManagerProcess(WindowManager kind, const std::string &display) {
    // With no window manager pid stays -1, so running() is false and the destructor does nothing.
    if (kind == WindowManager::none) {
        return;
    }
    pid = fork();
    if (pid == 0) {
        dieWithTheTest();
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("LD_PRELOAD");
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        execlp("openbox", "openbox", "--sm-disable", static_cast<char *>(nullptr));
        _exit(127);
    }
}

WindowManagerProcess::~WindowManagerProcess() {
    endProcess(pid);
}

bool WindowManagerProcess::running() {
    // waitpid with WNOHANG returns 0 only while the child is still alive.
    return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0;
}

namespace {

// True once the window manager has framed a window of ours. Owning the screen is not enough: a
// window mapped while openbox is still starting may never be framed, and freeglut waits for ever
// for its window to be mapped. A map request lost that way is sent again after a second.
bool framesAProbeWindow(Display *display, std::chrono::milliseconds timeout) {
    const Window root = DefaultRootWindow(display);
    // A 16 by 16 child of the root; a window manager that frames it reparents it, which the lambda
    // detects as a parent other than the root.
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 16, 16, 0, 0, 0);
    const auto framed = [&] {
        Window probeRoot = None;
        Window parent = None;
        Window *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, probe, &probeRoot, &parent, &children, &count) == 0) {
            return false;
        }
        if (children != nullptr) {
            XFree(children);
        }
        return parent != root;
    };
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool ready = false;
    while (!ready && std::chrono::steady_clock::now() < deadline) {
        // Each pass unmaps and maps again, so a map request lost while openbox was starting is
        // repeated after the one-second wait.
        XUnmapWindow(display, probe);
        XMapWindow(display, probe);
        XSync(display, False);
        ready = waitUntil(framed, std::chrono::seconds(1));
    }
    XDestroyWindow(display, probe);
    XSync(display, False);
    return ready;
}

} // namespace

bool WindowManagerProcess::waitUntilReady(Display *display, Seconds timeout) {
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(timeout);
    // Each of the two stages gets the whole timeout, so readiness can take up to about twice it.
    // The _NET_SUPPORTED property must be non-empty first, then a probe window must be framed.
    return waitUntil(
               [&] {
                   return !atomsOf(display, DefaultRootWindow(display), "_NET_SUPPORTED").empty();
               },
               limit) &&
           framesAProbeWindow(display, limit);
}

ViewerProcess::ViewerProcess(const std::string &executable, const std::string &workingDirectory,
                             const std::string &display,
                             const std::vector<std::string> &arguments) {
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        return;
    }
    pid = fork();
    if (pid == 0) {
        dieWithTheTest();
        // Only stdout is captured; stderr stays with the test's own.
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        if (chdir(workingDirectory.c_str()) != 0) {
            // 126 tells a bad working directory apart from a failed exec (127).
            _exit(126);
        }
        setenv("DISPLAY", display.c_str(), 1);
        std::vector<char *> argv{const_cast<char *>(executable.c_str())};
        for (const std::string &argument : arguments) {
            argv.push_back(const_cast<char *>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(executable.c_str(), argv.data());
        _exit(127);
    }
    close(output[1]);
    outputFd = output[0];
    // Non-blocking, so a read after poll never stalls the test.
    fcntl(outputFd, F_SETFL, O_NONBLOCK);
}

ViewerProcess::~ViewerProcess() {
    // A known exit status means waitForExit has already reaped the process.
    if (!exitStatus) {
        endProcess(pid);
    }
    if (outputFd >= 0) {
        close(outputFd);
    }
}

bool ViewerProcess::readAvailable(Seconds timeout) {
    pollfd readable{outputFd, POLLIN, 0};
    if (poll(&readable, 1, int(timeout.count() * 1000)) != 1) {
        return false;
    }
    char buffer[65536];
    const ssize_t count = read(outputFd, buffer, sizeof buffer);
    // Zero means the viewer closed its stdout; a negative count comes from a read error, including
    // one from the non-blocking descriptor having nothing after all.
    if (count <= 0) {
        return false;
    }
    pending.append(buffer, std::size_t(count));
    return true;
}

std::optional<std::string> ViewerProcess::nextLine(Seconds timeout) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout);
    while (true) {
        const std::size_t end = pending.find('\n');
        // A partial last line stays in pending until its line end arrives.
        if (end != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            lines.push_back(line);
            return line;
        }
        // Rounds the remaining milliseconds into seconds for readAvailable, which turns them back
        // into a poll timeout.
        if (!readAvailable(Seconds(remainingMs(deadline) / 1000.0))) {
            return std::nullopt;
        }
    }
}

std::optional<std::string> ViewerProcess::waitForLineStartingWith(const std::string &prefix,
                                                                  Seconds timeout) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout);
    while (remainingMs(deadline) > 0) {
        const auto line = nextLine(Seconds(remainingMs(deadline) / 1000.0));
        // rfind with a start of 0 is a prefix test; lines that fail it are still recorded in lines
        // by nextLine.
        if (line && line->rfind(prefix, 0) == 0) {
            return line;
        }
    }
    return std::nullopt;
}

void ViewerProcess::readPrinted() {
    // A zero timeout turns each readAvailable into a single non-waiting poll, so this returns once
    // no complete line is buffered.
    while (nextLine(Seconds(0))) {
    }
}

std::optional<std::string> ViewerProcess::lastLineStartingWith(const std::string &prefix) const {
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (line->rfind(prefix, 0) == 0) {
            return *line;
        }
    }
    return std::nullopt;
}

std::optional<int> ViewerProcess::waitForExit(Seconds timeout) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout);
    while (!exitStatus) {
        // Keep the pipe drained so a chatty process is never blocked on a full pipe.
        readPrinted();
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // A process killed by a signal reports 128 plus its number, as a shell would; SIGKILL
            // gives 137.
            exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        // With a zero timeout the process is checked once and the call returns at once.
        if (remainingMs(deadline) == 0) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exitStatus;
}

std::string viewerExecutable() {
    // VIEWER_EXECUTABLE is a preprocessor macro that the build must define.
    return VIEWER_EXECUTABLE;
}
