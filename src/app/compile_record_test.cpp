/*
 * Checks the texts shown for compiles and the name derived for a compiled file, on records filled
 * in by hand, so no compiler is run. The outcome line is checked against whole expected strings,
 * the progress line by slices at fixed columns.
 */
#include "app/compile_record.h"

#include <gtest/gtest.h>

#include "app/compiling.h"

// The code is an exit status for Exited and a signal number for Signalled; the lines expected for
// NotStarted and Stopped leave it out.
static CompileRecord ended(const std::string& path, RunEnd end, int code) {
  CompileRecord record;
  record.mapPath = path;
  record.run.end = end;
  record.run.code = code;
  return record;
}

TEST(CompileRecord, TheOutcomeLineNamesTheMapTheCauseAndF5) {
  // Long enough to be cut: of 100 columns, 16 go to the text before the path and 28 to the text
  // after it, leaving 56 for the dots and the last 53 of 115 characters.
  const std::string longPath = "levels/" + std::string(90, 'd') + "/broken_bridge.map";
  struct Case {
    CompileRecords records;
    std::string line;
  };
  const Case cases[] = {
      {{ended("levels/a.map", RunEnd::Exited, 0)}, ""},
      {{ended("levels/broken_bridge.map", RunEnd::Exited, 1)},
       "Compile failed: levels/broken_bridge.map (exit status 1)  <F5> Show output"},
      {{ended("a.map", RunEnd::Signalled, 11)},
       "Compile failed: a.map (killed by signal 11)  <F5> Show output"},
      {{ended("a.map", RunEnd::NotStarted, 0)},
       "Compile failed: a.map (could not be started)  <F5> Show output"},
      {{ended(longPath, RunEnd::Stopped, 0)},
       "Compile failed: ..." + longPath.substr(longPath.size() - 53) +
           " (stopped)  <F5> Show output"},
      {{ended("a.map", RunEnd::Exited, 0), ended("b.map", RunEnd::Exited, 2),
        ended("c.map", RunEnd::Stopped, 0)},
       "2 of 3 compiles failed  <F5> Show output"},
      {{ended("a.map", RunEnd::Exited, 0), ended("b.map", RunEnd::Exited, 0)}, ""},
  };
  for (const Case& c : cases) {
    const std::string line = compileOutcomeLine(c.records, 100);
    EXPECT_EQ(line, c.line);
    EXPECT_LE(line.size(), 100u);
  }
}

TEST(CompileRecord, SecondsAreShownInTenths) {
  EXPECT_EQ(secondsText(std::chrono::milliseconds(0)), "0.0 s");
  EXPECT_EQ(secondsText(std::chrono::milliseconds(2449)), "2.4 s");
  // Seconds run on past 60 without turning into minutes.
  EXPECT_EQ(secondsText(std::chrono::milliseconds(61050)), "61.0 s");
}

TEST(CompileRecord, ProgressLineCountsTheBatchAndCutsTheLatestLineToFit) {
  CompileSession session;
  session.planned = 12;
  // Two finished records make the running compile the third.
  session.records.resize(2);
  CompileRecord running;
  running.mapPath = "levels/foo.map";
  running.run.started = std::chrono::steady_clock::now();
  const std::string said = "bake.exe: brush 7:\tok " + std::string(200, 'x') + "\n";
  appendOutput(running.run.output, said.data(), said.size());
  const std::string line = progressLine(session, running, 100);
  // The start was taken just above, so the elapsed time still reads 0.0 s; prefix 19, path 14,
  // seconds 7 and two blanks put the output at column 42.
  EXPECT_EQ(line.substr(0, 43), "Compiling 3 of 12: levels/foo.map  0.0 s  b");
  EXPECT_EQ(line.substr(42, 23), "bake.exe: brush 7: ok x");  // a tab shows as a blank
  EXPECT_EQ(line.size(), 100u);
  // With one compile planned the count is dropped, and stopping changes the first word.
  session.planned = 1;
  session.records.clear();
  running.run.stopping = true;
  EXPECT_EQ(progressLine(session, running, 100).substr(0, 35),
            "Stopping levels/foo.map  0.0 s  bak");
}

TEST(CompileRecord, TheCompiledFileSitsBesideTheMap) {
  EXPECT_EQ(compiledPathOf("levels/a.map"), "levels/a.sol");
  EXPECT_EQ(compiledPathOf("-x.map"), "-x.sol");
  // A path shorter than the four characters cut off leaves nothing before the new ending.
  EXPECT_EQ(compiledPathOf("a"), ".sol");
}
