// A look at a directory on a share, taken on a thread of its own: a share whose server stopped
// answering holds that thread inside the call, never the caller. The caller waits a while for
// the answer and otherwise goes on without it; a look that returns late wakes the key wait.
#pragma once
#include <chrono>
#include <memory>
#include <string>

struct ShareLookState;  // shared with a look that may outlive its caller

struct ShareProbe {
  std::shared_ptr<ShareLookState> state;
};

// True when the directory's attributes came from its server within patience; false when they
// did not, or when the last look is still held (no second thread is stuck behind it). Where no
// thread can be started the look is taken here, as it would be without a probe.
bool shareAnswers(ShareProbe& probe, const std::string& directory,
                  std::chrono::milliseconds patience);
