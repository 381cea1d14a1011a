/*
 * Starts the importer executable in four ways. Through the shell it gives back its status and
 * printed text, and likewise under coreutils timeout, which sends KILL 5 s after the limit if the
 * first signal did not end it. Through posix_spawn and wait4 it gives back its peak resident size
 * and exit status. Through posix_spawn alone it returns the pid at once, with standard output sent
 * to /dev/null. The argv arrays point into the strings' own buffers, which must outlive each
 * spawn.
 */
#include "generator_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

CommandResult runGenerator(const std::string &arguments) {
    return runShellCommand(std::string(GENERATOR_EXECUTABLE) + " " + arguments);
}

CommandResult runGeneratorWithin(int seconds, const std::string &arguments) {
    return runShellCommand("timeout -k 5 " + std::to_string(seconds) + " " +
                           std::string(GENERATOR_EXECUTABLE) + " " + arguments);
}

std::pair<long, int> peakOfRun(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), GENERATOR_EXECUTABLE);
    std::vector<char *> argv;
    for (std::string &argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        // A failed spawn gives a peak of 0 and status -1; a child killed by a signal also gives
        // status -1.
        return {0, -1};
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return {usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

pid_t startGenerator(const std::vector<std::string> &arguments) {
    std::vector<std::string> command = {GENERATOR_EXECUTABLE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &argument : command) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started ? pid : -1;
}
