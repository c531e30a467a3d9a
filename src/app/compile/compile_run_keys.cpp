/*
 * One table of keys drives both the action taken while a compile runs and the lines for the F1
 * page; the check between map reads bypasses it and writes to the session.
 */
#include "app/compile/compile_run_keys.h"

#include "app/screen_keys.h"

static const ScreenKey<std::optional<RunKeyAction>> compileRunKeys[] = {
    {[](const Key& k) { return k == keyCtrlC; },
     RunKeyAction::Stop,
     {"Ctrl+C", "Stop the compile; a batch ends there"}},
    {[](const Key& k) { return k == keyClose; },
     RunKeyAction::StopAndLeave,
     {"Close button", "Stop the compile and leave bakeUI"}},
    // Listed for the F1 page: such a key is never taken out of the queue here.
    {[](const Key&) { return false; },
     std::nullopt,
     {"Other keys", "Wait in line and act once the compile is over"}},
};

std::optional<RunKeyAction> takeRunKey() {
  // Escape is not asked for, so during a run it stays queued, unlike in takeReadStop.
  const Key key = takeQueuedKey({keyCtrlC, keyClose});
  return actionOfKey(compileRunKeys, key, std::optional<RunKeyAction>());
}

bool takeReadStop(CompileSession& session) {
  const Key key = takeQueuedKey({keyCtrlC, keyEscape, keyClose});
  if (key.empty()) return false;
  session.stopAsked = true;
  // Escape or the close button sets both flags; Ctrl+C leaves quitAsked as it was.
  if (key != keyCtrlC) session.quitAsked = true;
  return true;
}

std::vector<KeyListLine> compileRunKeyLines() {
  return keyLinesOf("While a compile runs", compileRunKeys);
}
