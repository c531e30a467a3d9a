#include "app/key_stop.h"

#include "app/screen_keys.h"
#include "platform/screen/keyboard.h"

static const ScreenKey<StopRequest> stopKeys[] = {
    {[](const Key& k) { return k == keyCtrlC; },
     StopRequest::Stop,
     {"Ctrl+C", "Stop the compile; a batch ends there"}},
    {[](const Key& k) { return k == keyClose; },
     StopRequest::StopAndLeave,
     {"Close button", "Stop the compile and leave bakeUI"}},
    {[](const Key& k) { return k == keyEscape; }, StopRequest::StopAndLeave, {}},
    // Listed for the F1 page: such a key is never taken out of the queue here.
    {[](const Key&) { return false; },
     StopRequest::None,
     {"Other keys", "Wait in line and act once the compile is over"}},
};

StopRequest takeStopKey(StopWhile doing) {
  // Escape stops only a read: while compiles run it waits, as other keys do, for the browser.
  const Key key = doing == StopWhile::Reading ? takeQueuedKey({keyCtrlC, keyEscape, keyClose})
                                              : takeQueuedKey({keyCtrlC, keyClose});
  return actionOfKey(stopKeys, key, StopRequest::None);
}

std::vector<KeyListLine> stopKeyLines() {
  return keyLinesOf("While a compile runs", stopKeys);
}
