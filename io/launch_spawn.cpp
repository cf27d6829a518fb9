// posix_spawnp behind launch_spawn_detached, and the reaping of the children it started.
//
// The SIGCHLD handler reaps only the process ids recorded here, never waitpid(-1), so a
// child some other part of the program waits for is left to it. A child that ends before
// its id is recorded is caught by the poll that follows the recording.
#include "io/launch_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

extern char** environ;

namespace {

constexpr int TRACKED_CHILDREN = 256;
std::atomic<pid_t> tracked[TRACKED_CHILDREN];
struct sigaction previous_action;

// Reaps every tracked child that has ended; safe inside a signal handler.
void reap_finished_children() {
    for (auto& slot : tracked) {
        pid_t pid = slot.load(std::memory_order_relaxed);
        if (pid <= 0) continue;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) slot.store(0, std::memory_order_relaxed);
    }
}

void on_child_signal(int signal_number, siginfo_t* info, void* context) {
    int saved_errno = errno;
    reap_finished_children();
    errno = saved_errno;
    // Whoever handled SIGCHLD before keeps getting it.
    if (previous_action.sa_flags & SA_SIGINFO) {
        if (previous_action.sa_sigaction) previous_action.sa_sigaction(signal_number, info, context);
    } else if (previous_action.sa_handler != SIG_DFL && previous_action.sa_handler != SIG_IGN) {
        previous_action.sa_handler(signal_number);
    }
}

void install_reaper_once() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_sigaction = on_child_signal;
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&action.sa_mask);
    sigaction(SIGCHLD, &action, &previous_action);
}

void track_child(pid_t pid) {
    for (auto& slot : tracked) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, pid)) break;
    }
    // Also catches a child that ended before it was recorded (its signal found nothing).
    reap_finished_children();
}

// The child's start: descriptors beyond 2 closed, standard input from /dev/null.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        posix_spawnattr_init(&attributes);
        sigset_t all_signals, no_signals;
        sigfillset(&all_signals);
        sigemptyset(&no_signals);
        posix_spawnattr_setsigdefault(&attributes, &all_signals);
        posix_spawnattr_setsigmask(&attributes, &no_signals);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

bool launch_spawn_detached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return false;
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (const std::string& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);

    install_reaper_once();
    SpawnSetup setup;
    pid_t pid = 0;
    if (posix_spawnp(&pid, pointers[0], &setup.actions, &setup.attributes, pointers.data(),
                     environ) != 0)
        return false;
    track_child(pid);
    return true;
}
