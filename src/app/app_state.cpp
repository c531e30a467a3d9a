/*
 * Defines the shared state object and resets it by assigning a freshly constructed one.
 */
#include "app/app_state.h"

AppState app;

void resetAppState() {
  app = AppState{};
}
