// Test helpers: a scenario run in a child process, optionally as user nobody, and what it
// answered brought back, so that crashes, limits and lost privileges stay out of the test run.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

// As root, permission bits are ignored; nobody sees them as a user would.
enum class ChildUser { same, nobody };

// The child ends with body's result as exit status, or 2 when it could not become nobody.
inline pid_t startChild(const std::function<int()>& body, ChildUser user = ChildUser::same) {
  std::fflush(nullptr);  // buffered output would otherwise be written twice
  const pid_t pid = fork();
  if (pid == 0) {
    if (user == ChildUser::nobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
      _exit(2);
    _exit(body());
  }
  return pid;
}

// The child's wait status; -1, which reads as not exited, when there was no child to wait for.
inline int waitStatusOf(pid_t pid) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return status;
}

inline int childStatus(const std::function<int()>& body, ChildUser user = ChildUser::same) {
  return waitStatusOf(startChild(body, user));
}

// The text the scenario returned; "child failed" when it did not finish.
inline std::string reportFromChild(const std::function<std::string()>& scenario,
                                   ChildUser user = ChildUser::same) {
  int channel[2];
  if (pipe(channel) != 0) return "child failed";
  const pid_t pid = startChild(
      [&] {
        close(channel[0]);
        const std::string report = scenario();
        return write(channel[1], report.data(), report.size()) == ssize_t(report.size()) ? 0 : 3;
      },
      user);
  close(channel[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) {
    report.append(buffer, size_t(got));
  }
  close(channel[0]);
  const int status = waitStatusOf(pid);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return report;
}

inline std::string reportAsNobody(const std::function<std::string()>& scenario) {
  return reportFromChild(scenario, ChildUser::nobody);
}

// The check's answer as exit status: 1 true, 0 false, other on trouble.
inline int answerAsNobody(const std::function<bool()>& check) {
  const int status = childStatus([&] { return check() ? 1 : 0; }, ChildUser::nobody);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
