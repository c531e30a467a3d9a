// bakeUI: reads the options, then wires the window to the logic.
#include <cstdio>
#include <string>

#include "app/app_state.h"
#include "app/command_loop.h"
#include "app/compile/compile_option.h"
#include "app/start/command_line.h"
#include "app/start/start_directory.h"
#include "app/start/startup.h"
#include "backends/sdl/window_sdl.h"
#include "backends/x11/window_x11.h"
#include "platform/files/standard_streams.h"
#include "platform/process/clean_end.h"
#include "platform/screen/first_window.h"
#include "platform/screen/text_screen.h"

// A usage error or an unusable start directory: the shell's status for a bad invocation.
static constexpr int usageStatus = 2;

int main(int argc, char** argv) {
  holdClosedStandardStreams();  // before anything is opened that could take their numbers
  const CommandLine options = parseCommandLine({argv, argv + argc});
  switch (options.action) {
    case CommandLineAction::ShowHelp:
      return printInfoText(stdout, usageText());
    case CommandLineAction::ShowVersion:
      return printInfoText(stdout, versionText());
    case CommandLineAction::Refuse:
      std::fprintf(stderr, "%s\n", options.error.c_str());
      return usageStatus;
    case CommandLineAction::Run:
    case CommandLineAction::Compile:
      break;
  }
  // Before any thread starts (the window's, start-up's listing's): they inherit its signal mask.
  // A compile without a window ends itself on a signal, with a summary of how far it came.
  installSignalHandling(options.action == CommandLineAction::Compile ? OnEndingSignal::Note
                                                                     : OnEndingSignal::End);
  std::string error;
  if (!enterStartDirectory(options, error)) {
    std::fprintf(stderr, "bakeUI: %s\n", error.c_str());
    return usageStatus;
  }
  if (options.action == CommandLineAction::Compile) return runCompileOption(options);
  setX11WindowScale(options.scale);
  setSdlWindowScale(options.scale);
  App app;
  app.batch.jobs = unsigned(options.jobs);
  app.commandLineJobs = options.jobsGiven ? unsigned(options.jobs) : 0;
  app.profileAsked = options.profile;
  // X's own window on an X display; SDL's on any other (it refuses X).
  static FirstWindowThatOpens window({x11WindowBackend(), sdlWindowBackend()});
  useWindowBackend(&window);
  // Running blind would leave the user with no way to see or end the program.
  if (!startUp(app)) {
    std::fputs("bakeUI: cannot open a window: no display available\n", stderr);
    return 1;
  }
  const int status = runCommandLoop(app);
  closeScreen();
  return status;
}
