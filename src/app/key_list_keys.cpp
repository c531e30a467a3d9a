/*
 * Looks the key up in a one-entry table, with Back as the fallback answer.
 */
#include "app/key_list_keys.h"

#include "app/screen_keys.h"

static const ScreenKey<KeyListAction> keyListKeys[] = {
    {[](const Key& k) { return k == keyClose; }, KeyListAction::Leave, {}},
};

KeyListAction keyListActionOf(const Key& key) {
  return actionOfKey(keyListKeys, key, KeyListAction::Back);
}
