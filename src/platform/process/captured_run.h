// One running program whose standard output and error reach bakeUI through one pipe, in the
// order written: copied on unchanged to bakeUI's own standard output and kept, bounded, in a
// CapturedOutput. A plain value per run, serviced without blocking, so several can run side by
// side; the program runs in a process group of its own.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "platform/process/captured_output.h"
#include "platform/process/output_copy.h"

enum class RunEnd { Running, Exited, Signalled, NotStarted, Stopped };

struct CapturedRun {
  pid_t pid = -1;     // also the id of its process group
  int outputFd = -1;  // the pipe's read end
  int exitFd = -1;    // readable once the program has exited, where the kernel offers one
  OutputCopy copy;    // on to bakeUI's standard output, unless copy.target says otherwise
  CapturedOutput output;
  std::time_t startedAt = 0;  // wall clock, for people
  std::chrono::steady_clock::time_point started;
  std::chrono::steady_clock::duration duration{};
  bool stopping = false;
  bool killSent = false;
  std::chrono::steady_clock::time_point stopAsked;
  RunEnd reaped = RunEnd::Running;  // how the program ended; the run ends once its copy is out
  RunEnd end = RunEnd::Running;
  int code =
      0;  // the exit status (Exited), the signal's number (Signalled) or an errno (NotStarted)
};

constexpr int stopGraceMs = 2000;  // from SIGTERM to SIGKILL

// Starts program (a path, never searched for) with the arguments, its standard input /dev/null,
// keptFd (when not -1) left open in it at its own number; on failure the run has ended as
// NotStarted, its code the errno that kept it from starting, and false is returned.
bool startCapturedRun(CapturedRun& run, const std::string& program,
                      const std::vector<std::string>& arguments, int keptFd = -1);
// Ends the run as NotStarted with failure as its errno, starting nothing.
void refuseCapturedRun(CapturedRun& run, int failure);
// Takes what the pipe holds, without blocking, sends SIGKILL once a stop's grace is over, and
// notes the program's exit; true once the run has ended and its descriptors are closed. The end
// is the program's own exit: a child it left holding the pipe does not hold the run; what is
// still to be copied on holds it until it has gone out (a stopped run drops it).
bool serviceCapturedRun(CapturedRun& run);
// Sleeps until one of the runs has output or has exited, or timeoutMs has passed.
void waitForCapturedRuns(const std::vector<CapturedRun*>& runs, int timeoutMs);
// SIGTERM to the run's process group; SIGKILL follows after stopGraceMs. Ends as Stopped.
void stopCapturedRun(CapturedRun& run);
// Services the run until it has ended (tests, tools).
void finishCapturedRun(CapturedRun& run);

bool runSucceeded(const CapturedRun& run);
// "exit status 3", "killed by signal 11", "could not be started: Permission denied",
// "stopped"; "running".
std::string runEndText(const CapturedRun& run);
