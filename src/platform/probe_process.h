// The running program started once more as a fresh process of its own, for a job that
// may crash or hang (loading a file the library's loader trusts), and waited for. A new
// process image shares nothing with the threads of this one: no lock one of them holds
// is inherited half-taken, as a fork of a threaded process would inherit it.
//
// On POSIX systems through posix_spawn of the program's own file (/proc/self/exe);
// where there is none (Windows) nothing is started and the outcome is not_run.
#pragma once

struct ProbeOutcome {
  enum Kind {
    not_run,    // the process could not be started
    exited,     // it ended by itself with `status`
    killed,     // a signal ended it (a crash)
    timed_out,  // it was still running after the time given, and was killed
  };
  Kind kind = not_run;
  int status = 0;
};

// Starts the program with `variable`=`value` added to its environment (its arguments
// those of a plain start), and waits for it up to `limit_ms` milliseconds.
ProbeOutcome run_probe_process(const char *variable, const char *value, int limit_ms);

// How many processes run_probe_process has started in this process.
int probe_processes_started();

// Called first thing in the started process: a crash there ends that process with the
// signal (the library's handlers, installed by then, would shut it down and report the
// signal otherwise), and leaves no core file.
void prepare_probe_process();
