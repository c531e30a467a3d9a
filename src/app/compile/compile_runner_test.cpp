#include "app/compile/compile_runner.h"

#include <unistd.h>

#include <algorithm>

#include "app/compile/compile_times.h"
#include "platform/files/path_parts.h"
#include "testing/app_test.h"

static const std::string oldGoalMap =
    "{\n\"classname\" \"info_player_deathmatch\"\n\"radius\" \"0.125\"\n}\n";

// Every event as a line, in the order told.
struct EventLog : CompileListener {
  std::vector<std::string> events;
  std::vector<std::string> lastOutput;  // per map of the plan, the latest line told
  std::string waitFile;                 // created once this many compiles have started
  size_t startsBeforeRelease = 0;
  size_t starts = 0;

  void compileStarted(const PlannedCompile& map, const CompileRecord&) override {
    events.push_back("start " + map.name);
    if (++starts == startsBeforeRelease) writeFile(waitFile, "");
  }
  void compileOutput(const PlannedCompile& map, const std::string& line) override {
    lastOutput[map.listIndex] = line;
  }
  void compileEnded(const PlannedCompile& map, const CompileRecord& record) override {
    events.push_back("end " + map.name + " " + runEndText(record.run));
  }
  void goalRadiusLeft(const PlannedCompile& map) override { events.push_back("left " + map.name); }
  void batchDone(const CompileSession&) override { events.push_back("done"); }
};

static size_t startsSeen = 0;
static size_t stopAfterStarts = 0;

// Ctrl+C, once the test's count of starts has been reached.
static StopRequest stopOnceStarted(StopWhile) {
  if (startsSeen < stopAfterStarts) return StopRequest::None;
  return StopRequest::Stop;
}

struct StopCounter : EventLog {
  void compileStarted(const PlannedCompile& map, const CompileRecord& record) override {
    EventLog::compileStarted(map, record);
    ++startsSeen;
  }
};

struct CompileRunnerTest : AppTest {
  HeldDir here;
  void SetUp() override {
    AppTest::SetUp();
    installCompiler(gameDir);
    ASSERT_EQ(chdir(gameDir.c_str()), 0);
    for (const char* name : {"a", "b", "c"}) writeFile(std::string(name) + ".map", "{\n}\n");
    here = holdDirectory("");
  }
  // The maps in list order, reached through the held directory, their list index their place.
  CompilePlan plan(unsigned jobs) {
    CompilePlan made;
    made.jobs = jobs;
    for (const char* name : {"a.map", "b.map", "c.map"}) {
      made.maps.push_back({name, name, &here, uint32_t(made.maps.size())});
    }
    return made;
  }
  static size_t at(const std::vector<std::string>& events, const std::string& event) {
    return size_t(std::find(events.begin(), events.end(), event) - events.begin());
  }
  // The plan at -j 3, each compile held until all three have started: the events told.
  std::vector<std::string> eventsAtThreeTogether() {
    CompileSession session;
    EventLog log;
    log.lastOutput.resize(3);
    log.waitFile = root + "/go";
    log.startsBeforeRelease = 3;
    setenv("BAKE_STANDIN_WAIT_FILE", log.waitFile.c_str(), 1);
    runCompilePlan(plan(3), session, log);
    unsetenv("BAKE_STANDIN_WAIT_FILE");
    return log.events;
  }
  // The plan at -j jobs, each compile running until stopped, Ctrl+C once that many have
  // started: the events told, the session's records in session.
  std::vector<std::string> eventsStoppedAfterStarts(unsigned jobs, size_t starts,
                                                    CompileSession& session) {
    setenv("BAKE_STANDIN_WAIT_FILE", (root + "/never").c_str(), 1);
    CompilePlan stopped = plan(jobs);
    stopped.takeStop = stopOnceStarted;
    startsSeen = 0;
    stopAfterStarts = starts;
    StopCounter log;
    log.lastOutput.resize(3);
    runCompilePlan(stopped, session, log);
    unsetenv("BAKE_STANDIN_WAIT_FILE");
    return log.events;
  }
};

// One at a time: each map starts, tells its output and ends before the next starts; each
// compile's output is its own, and an old goal radius is only reported where no question is asked.
TEST_F(CompileRunnerTest, OneAtATimeTellsEveryEventInListOrder) {
  writeFile("b.map", oldGoalMap);
  CompilePlan one = plan(1);
  one.askGoalRadius = false;
  CompileSession session;
  EventLog log;
  log.lastOutput.resize(3);
  runCompilePlan(one, session, log);
  EXPECT_EQ(log.events,
            (std::vector<std::string>{"start a.map", "end a.map exit status 0", "left b.map",
                                      "start b.map", "end b.map exit status 0", "start c.map",
                                      "end c.map exit status 0", "done"}));
  ASSERT_EQ(session.records.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const std::string name = one.maps[i].name;
    EXPECT_EQ(session.records[i].mapPath, name);
    EXPECT_EQ(log.lastOutput[i], "bake.exe: wrote " + lastName(name).substr(0, 1) + ".sol");
    const std::string output = keptOutputText(session.records[i].run.output);
    for (const char* other : {"a.map", "b.map", "c.map"}) {
      EXPECT_EQ(output.find(other) != std::string::npos, name == other) << name << output;
    }
  }
  EXPECT_EQ(readFile("b.map"), oldGoalMap);  // left as it was
}

// -j 3: all three run together (none may end before the third has started), and they are still
// told as ended in list order.
TEST_F(CompileRunnerTest, ThreeAtOnceStartTogetherAndEndInListOrder) {
  EXPECT_EQ(eventsAtThreeTogether(),
            (std::vector<std::string>{"start a.map", "start b.map", "start c.map",
                                      "end a.map exit status 0", "end b.map exit status 0",
                                      "end c.map exit status 0", "done"}));
}

// A stop ends every compile under way, starts nothing more and still ends the batch once.
TEST_F(CompileRunnerTest, StopEndsWhatRunsAndStartsNoMore) {
  CompileSession session;
  EXPECT_EQ(eventsStoppedAfterStarts(2, 2, session),
            (std::vector<std::string>{"start a.map", "start b.map", "end a.map stopped",
                                      "end b.map stopped", "done"}));
  EXPECT_TRUE(session.stopAsked);
  EXPECT_FALSE(session.quitAsked);
  EXPECT_EQ(session.records.size(), 2u);
}

// A map that asks its question is not started ahead of its row: the maps after it may run
// meanwhile, but its question comes once every map before it has ended. A key typed before
// the question does not answer it and stays queued.
TEST_F(CompileRunnerTest, AQuestionWaitsForItsRowAndOnlyForKeysPressedAfterIt) {
  writeFile("b.map", oldGoalMap);
  queueKey("y");
  window.script = {"n"};
  CompileSession session;
  EventLog log;
  log.lastOutput.resize(3);
  runCompilePlan(plan(3), session, log);
  EXPECT_TRUE(window.script.empty());
  EXPECT_LT(at(log.events, "end a.map exit status 0"), at(log.events, "start b.map"));
  EXPECT_LT(at(log.events, "start c.map"), at(log.events, "start b.map"));
  EXPECT_EQ(readFile("b.map"), oldGoalMap);  // "n" answered, not the "y" typed ahead
  EXPECT_EQ(readKey(), Key("y"));
  EXPECT_EQ(session.records.size(), 3u);
}

// What the maps took last, as the log in this test's state directory remembers it.
static void rememberTimes(const std::string& stateHome,
                          const std::vector<std::pair<std::string, uint32_t>>& pathMs) {
  std::vector<LevelTime> times;
  for (const auto& [path, ms] : pathMs) times.push_back({compileTimeKey(path, workingDir()), ms});
  ASSERT_TRUE(rememberCompileTimes(stateHome + "/bakeUI", times));
}

// Several at once: the longest known starts first; the rows are still told in list order.
TEST_F(CompileRunnerTest, SeveralAtOnceStartTheLongestFirst) {
  rememberTimes(root + "/state", {{"a.map", 10}, {"b.map", 300}, {"c.map", 20}});
  EXPECT_EQ(eventsAtThreeTogether(),
            (std::vector<std::string>{"start b.map", "start c.map", "start a.map",
                                      "end a.map exit status 0", "end b.map exit status 0",
                                      "end c.map exit status 0", "done"}));
}

// The map that will ask its question is the longest, yet it starts only at its row, once the
// map before it has ended.
TEST_F(CompileRunnerTest, TheLongestMapThatAsksStillWaitsForItsRow) {
  writeFile("b.map", oldGoalMap);
  rememberTimes(root + "/state", {{"a.map", 10}, {"b.map", 5000}, {"c.map", 20}});
  window.script = {"n"};
  CompileSession session;
  EventLog log;
  log.lastOutput.resize(3);
  runCompilePlan(plan(3), session, log);
  EXPECT_TRUE(window.script.empty());
  EXPECT_EQ(at(log.events, "start c.map"), 0u);  // the longest that may start now
  EXPECT_LT(at(log.events, "end a.map exit status 0"), at(log.events, "start b.map"));
  EXPECT_EQ(session.records.size(), 3u);
}

// Each compile that ran to its end is remembered by its map; a stopped one tells nothing.
TEST_F(CompileRunnerTest, WhatEachCompileTookIsRemembered) {
  CompileSession session;
  EventLog log;
  log.lastOutput.resize(3);
  runCompilePlan(plan(2), session, log);
  CompileTimes times = readCompileTimes(root + "/state/bakeUI");
  for (const char* name : {"a.map", "b.map", "c.map"}) {
    EXPECT_TRUE(times.ms.contains(gameDir + "/" + name)) << name;
  }
  rememberTimes(root + "/state", {{"a.map", 123456}});
  CompileSession again;
  eventsStoppedAfterStarts(1, 1, again);
  times = readCompileTimes(root + "/state/bakeUI");
  EXPECT_EQ(times.ms.at(gameDir + "/a.map"), 123456u);
}

// A plan made as it goes, one map a call, each call noted among the events.
struct OneByOnePlan {
  std::vector<std::string> names;
  size_t next = 0;
  std::vector<std::string>& events;
  HeldDir& dir;
  bool operator()(std::vector<StreamedCompile>& maps, size_t& looked,
                  const std::function<bool()>&) {
    if (next == names.size()) return false;
    events.push_back("plan " + names[next]);
    maps.push_back({{names[next], names[next], &dir, uint32_t(next)}, nullptr});
    ++looked;
    return ++next < names.size();
  }
};

// The first compile starts before the rest are planned; the records still come in list order.
TEST_F(CompileRunnerTest, APlanMadeAsItGoesStartsOnItsFirstMaps) {
  for (const unsigned jobs : {1u, 3u}) {
    CompileSession session;
    EventLog log;
    log.lastOutput.resize(3);
    CompilePlan streamed;
    streamed.jobs = jobs;
    streamed.more = OneByOnePlan{{"a.map", "b.map", "c.map"}, 0, log.events, here};
    runCompilePlan(streamed, session, log);
    EXPECT_LT(at(log.events, "start a.map"), at(log.events, "plan b.map")) << jobs;
    ASSERT_EQ(session.records.size(), 3u);
    EXPECT_EQ(session.records[2].mapPath, "c.map");
    EXPECT_EQ(session.planned, 3u);
  }
}

static size_t planLooks = 0;

// Ctrl+C once the plan has looked a while.
static StopRequest stopAfterLooks(StopWhile) {
  if (planLooks < 3) return StopRequest::None;
  return StopRequest::Stop;
}

// A plan that looks and looks and never finds a map: Ctrl+C ends it while it looks, and the
// batch, stopped, started nothing.
TEST_F(CompileRunnerTest, CtrlCStopsAPlanWhileItLooks) {
  planLooks = 0;
  size_t calls = 0;
  CompilePlan endless;
  endless.jobs = 2;
  endless.takeStop = stopAfterLooks;
  endless.more = [&](std::vector<StreamedCompile>&, size_t& looked,
                     const std::function<bool()>& keepGoing) {
    ++calls;
    for (;;) {
      ++looked;
      ++planLooks;
      if (!keepGoing()) return true;
    }
  };
  CompileSession session;
  EventLog log;
  runCompilePlan(endless, session, log);
  EXPECT_TRUE(session.stopAsked);
  EXPECT_EQ(calls, 1u);
  EXPECT_TRUE(session.records.empty());
  EXPECT_EQ(log.events, std::vector<std::string>{"done"});
}
