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
static void upgradeBeforeCompiling(const std::string& mapPath) {
  if (upgradeFailed(upgradeGoalRadii(mapPath))) beep();
}

void compileSelected() {
  upgradeBeforeCompiling(app.selectedPath);
  runCompiler(app.selectedPath);
}

bool batchStep(const std::string& mapPath, const LevelRow& row) {
  if (!app.compilePass) return false;
  bool compileAll = app.lastKey == keyF2;
  bool compileOutdated = app.lastKey == keyF3 && row.compiledDate < row.mapDate;
  if (!compileAll && !compileOutdated) return false;
  Key batchKey = app.lastKey;
  upgradeBeforeCompiling(mapPath);
  // The upgrade question stores the keys it polls in lastKey; the batch must go on.
  app.lastKey = batchKey;
  runCompiler(mapPath);
  return true;
}
