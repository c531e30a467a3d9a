#include "app/compiling.h"

#include "app/app_state.h"
#include "app/goal_radius_question.h"
#include "app/map_compiler.h"
#include "platform/process.h"
#include "platform/text_screen.h"

void runCompiler(const std::string& mapPath) {
  // A failed compile shows itself as a missing or outdated compiled file on the next pass.
  runAndWait(compilerProgram, compilerArguments(mapPath));
}

// An old goal line that could not be upgraded is never passed over in silence.
static void upgradeBeforeCompiling(const std::string& mapPath, bool& upgradeAll) {
  if (upgradeFailed(upgradeGoalRadii(mapPath, upgradeAll))) beep();
}

void compileSelected() {
  bool upgradeAll = false;  // one map: "All" has no later map to answer for
  upgradeBeforeCompiling(app.selectedPath, upgradeAll);
  runCompiler(app.selectedPath);
}

bool batchStep(const std::string& mapPath, const LevelRow& row) {
  if (!app.batch.compiling) return false;
  const bool compileAll = app.batch.kind == BatchKind::All;
  const bool compileOutdated =
      app.batch.kind == BatchKind::Outdated && row.compiledDate < row.mapDate;
  if (!compileAll && !compileOutdated) return false;
  upgradeBeforeCompiling(mapPath, app.batch.upgradeAll);
  runCompiler(mapPath);
  return true;
}
