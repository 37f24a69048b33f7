/*
 * Starts this same executable as a child with one environment variable set, polls until it ends or
 * its time runs out, and turns the wait status into an outcome. A counter shared with
 * probe_processes_started goes up on each successful spawn. Without ALLEGRO_UNIX the functions are
 * stubs that start nothing.
 */
#include "platform/probe_process.h"

#include <allegro.h>

#ifdef ALLEGRO_UNIX
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <string>
#include <vector>

extern char **environ;

namespace {

int started = 0;

const int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGINT, SIGQUIT};

}  // namespace

ProbeOutcome run_probe_process(const char *variable, const char *value, int limit_ms) {
  ProbeOutcome outcome;
  const std::string entry = std::string(variable) + "=" + value;
  const std::string prefix = std::string(variable) + "=";
  std::vector<char *> env;
  for (char **e = environ; *e; ++e) {
    // The prefix ends in "=", so setting A drops an inherited A=1 but keeps AB=1. The kept
    // pointers still belong to environ, and the new one to entry, which must outlive the spawn.
    if (std::string(*e).compare(0, prefix.size(), prefix) != 0) env.push_back(*e);
  }
  env.push_back(const_cast<char *>(entry.c_str()));
  env.push_back(nullptr);
  char program[] = "/proc/self/exe";
  char *argv[] = {program, nullptr};

  // The new process starts with no signal blocked and the usual handling of the signals
  // this one catches (SIGCHLD and the timer's signals may be blocked on this thread).
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  const int failed = posix_spawn(&child, program, nullptr, &attr, argv, env.data());
  posix_spawnattr_destroy(&attr);
  if (failed != 0) return outcome;
  ++started;

  // Polled every 10 ms: the wait sleeps, and its limit is a time.
  int status = 0;
  for (int waited_ms = 0;; waited_ms += 10) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0) return outcome;
    // Tested after waitpid, so a child that has just ended is still reported as ended. With a
    // limit of 25 the checks come at 0, 10, 20 and 30, and the last one kills.
    if (waited_ms >= limit_ms) {
      kill(child, SIGKILL);
      // Reaps the killed child, which would otherwise stay a zombie.
      waitpid(child, &status, 0);
      outcome.kind = ProbeOutcome::timed_out;
      return outcome;
    }
    const timespec ten_ms = {0, 10000000};
    nanosleep(&ten_ms, nullptr);
  }
  if (WIFSIGNALED(status)) {
    outcome.kind = ProbeOutcome::killed;
    outcome.status = WTERMSIG(status);
  } else {
    outcome.kind = ProbeOutcome::exited;
    outcome.status = WEXITSTATUS(status);
  }
  return outcome;
}

int probe_processes_started() { return started; }

void prepare_probe_process() {
  for (int sig : crash_signals) signal(sig, SIG_DFL);
  // Soft and hard limit are both zero, so an unprivileged process cannot raise it again.
  const rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
}

#else

ProbeOutcome run_probe_process(const char *, const char *, int) { return ProbeOutcome{}; }

int probe_processes_started() { return 0; }

void prepare_probe_process() {}

#endif
