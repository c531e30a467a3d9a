/*
 * Turns a key into the notice's action; rows without help add no lines to a key list.
 */
#include "app/start/notice_keys.h"

#include "app/screen_keys.h"

static const ScreenKey<NoticeAction> noticeKeys[] = {
    {[](const Key& k) { return k == keyEnter; }, NoticeAction::SetUp, {}},
    {[](const Key& k) { return k == keyEscape || k == keyClose; }, NoticeAction::Leave, {}},
};

NoticeAction noticeActionOf(const Key& key) {
  return actionOfKey(noticeKeys, key, NoticeAction::Redraw);
}
