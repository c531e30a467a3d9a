/*
 * Checks the key tables from both sides: which action a key leads to, and which lines a table
 * gives the F1 page. The first test sends the same keys through three real screens, the second
 * uses a small table of its own.
 */
#include "app/screen_keys.h"

#include <gtest/gtest.h>

#include "app/goal_radius_question.h"
#include "app/key_list.h"
#include "app/start/first_run_setup.h"

TEST(ScreenKeys, EachScreenTakesItsOwnKeys) {
  struct Case {
    Key key;
    GoalAnswer goal;
    NoticeAction notice;
    KeyListAction keyList;
  };
  // A capital "Y" answers nothing in the goal question: keys are matched by case. Only keyClose
  // leaves the key list, while keyEscape just goes back.
  const Case cases[] = {
      {"y", GoalAnswer::Yes, NoticeAction::Redraw, KeyListAction::Back},
      {"a", GoalAnswer::All, NoticeAction::Redraw, KeyListAction::Back},
      {"n", GoalAnswer::No, NoticeAction::Redraw, KeyListAction::Back},
      {"Y", GoalAnswer::None, NoticeAction::Redraw, KeyListAction::Back},
      {keyEnter, GoalAnswer::None, NoticeAction::SetUp, KeyListAction::Back},
      {keyEscape, GoalAnswer::None, NoticeAction::Leave, KeyListAction::Back},
      {keyClose, GoalAnswer::None, NoticeAction::Leave, KeyListAction::Leave},
      {keyF1, GoalAnswer::None, NoticeAction::Redraw, KeyListAction::Back},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(goalAnswerOf(c.key), c.goal) << c.key;
    EXPECT_EQ(noticeActionOf(c.key), c.notice) << c.key;
    EXPECT_EQ(keyListActionOf(c.key), c.keyList) << c.key;
  }
}

TEST(ScreenKeys, AScreensLinesAreItsHeadingAndTheRowsThatHaveHelp) {
  const ScreenKey<int> keys[] = {
      {[](const Key& k) { return k == "x"; }, 1, {"x, z", "Do it"}},
      {[](const Key& k) { return k == "z"; }, 2, {}},
  };
  // Two rows give one line below the heading, because the "z" row has empty help and shares the
  // line "x, z".
  const std::vector<KeyListLine> lines = keyLinesOf("Heading", keys);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_STREQ(lines[0].keys, "");
  EXPECT_STREQ(lines[0].what, "Heading");
  EXPECT_STREQ(lines[1].keys, "x, z");
  EXPECT_EQ(actionOfKey(keys, "z", 0), 2);
  EXPECT_EQ(actionOfKey(keys, "q", 0), 0);
}
