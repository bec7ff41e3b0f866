/*
 * Launches programs through posix_spawn. A bare name is resolved through PATH by findInSearchPath,
 * which tests each candidate with isExecutableFile. SpawnSetup then supplies the child's signal
 * and descriptor attributes. The child is reaped either synchronously by waitFor or by a detached
 * thread, and its wait status becomes a shell-style exit code.
 */
#include "platform/ProcessLauncher.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace selvane {

namespace {

int exitStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by a signal maps the way a shell reports it: SIGKILL (9) gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

int waitFor(pid_t pid) {
    int status = 0;
    // A wait interrupted by a caught signal (EINTR) is retried so the child's status is not lost;
    // any other error gives -1.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return exitStatus(status);
}

// The attributes every child gets: no blocked signals, and the signals the
// engine ignores or catches back at their defaults.
struct SpawnSetup {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;

    SpawnSetup() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, signal);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        // Sockets, the debug server's port, save files being written: none
        // of them belongs to the program started.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string findInSearchPath(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos) return {};
    const char* path = std::getenv("PATH");
    // An unset or empty PATH falls back to this fixed list.
    std::string_view folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t colon = folders.find(':');
        std::string folder(folders.substr(0, colon));
        // An empty entry, from "a::b" or a leading or trailing colon, means the current directory.
        if (folder.empty()) folder = ".";
        std::string candidate = folder;
        candidate += '/';
        candidate += name;
        if (isExecutableFile(candidate)) return candidate;
        // Example: "/bin:/usr/bin" tries "/bin/name", drops "/bin:", then tries "/usr/bin/name";
        // npos there ends the search.
        if (colon == std::string_view::npos) return {};
        folders.remove_prefix(colon + 1);
    }
}

bool launchProgram(const std::string& program, const std::vector<std::string>& arguments, bool wait, int& exitCode,
                   std::string& error) {
    exitCode = 0;
    // A name holding a slash is used as given and not checked here; posix_spawn reports it if it
    // cannot run.
    const std::string path = program.find('/') == std::string::npos ? findInSearchPath(program) : program;
    if (path.empty()) {
        error = "no program \"";
        error += program;
        error += "\" in the search path";
        // True means failure here, matching the declared contract.
        return true;
    }
    std::vector<char*> argv;
    // argv[0] is the name as the caller wrote it, not the resolved path.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    // posix_spawn needs the argument vector ended by a null pointer.
    argv.push_back(nullptr);

    SpawnSetup setup;
    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno, so strerror takes that value.
    const int failure = posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    if (failure != 0) {
        error = "cannot start \"";
        error += path;
        error += "\": ";
        error += std::strerror(failure);
        return true;
    }
    if (wait) {
        exitCode = waitFor(pid);
        return false;
    }
    // Nobody waits for a program started to run on its own: this thread does,
    // so that it leaves no zombie behind.
    std::thread([pid] { waitFor(pid); }).detach();
    return false;
}

}  // namespace selvane
