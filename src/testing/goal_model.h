// The goal radius rule as a plain model for tests: the map split into lines as readLine reads
// them, each entity judged whole, old goal lines replaced and every other byte kept.
#pragma once
#include <string>
#include <vector>

namespace goal_model {

inline const std::string oldLine = "\"radius\" \"0.125\"";
inline const std::string newLine = "\"radius\" \"0.1375\"";
inline const std::string goalClass = "\"classname\" \"info_player_deathmatch\"";

struct Line {
  std::string content;  // without its line end
  std::string end;      // the CRs readLine drops, and the LF
};

inline std::vector<Line> linesOf(const std::string& text) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t lf = text.find('\n', pos);
    const bool last = lf == std::string::npos;
    Line line{text.substr(pos, last ? std::string::npos : lf - pos), last ? "" : "\n"};
    for (int dropped = 0;
         dropped < (last ? 1 : 2) && !line.content.empty() && line.content.back() == '\r';
         ++dropped) {
      line.content.pop_back();
      line.end.insert(0, "\r");
    }
    lines.push_back(line);
    pos = last ? text.size() : lf + 1;
  }
  return lines;
}

inline std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Which lines are old goal radii: the entity's lines at its own level are gathered first, then
// judged by whether its first classname line is the goal's.
inline std::vector<bool> oldGoalLines(const std::vector<Line>& lines) {
  std::vector<bool> old(lines.size(), false);
  size_t depth = 0;
  std::vector<size_t> radii;
  bool goal = false;
  bool named = false;
  auto endEntity = [&] {
    if (goal) {
      for (size_t i : radii) old[i] = true;
    }
    radii.clear();
    goal = false;
    named = false;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& content = lines[i].content;
    if (content.size() <= 64 && trimmed(content) == "{") {
      ++depth;
    } else if (content.size() <= 64 && trimmed(content) == "}") {
      if (depth > 0 && --depth == 0) endEntity();
    } else if (depth == 1 && content.size() <= 64 && content.starts_with("\"classname\" ")) {
      if (!named) goal = content == goalClass;
      named = true;
    } else if (depth == 1 && content == oldLine) {
      radii.push_back(i);
    }
  }
  endEntity();
  return old;
}

inline bool hasOld(const std::string& text) {
  for (bool old : oldGoalLines(linesOf(text))) {
    if (old) return true;
  }
  return false;
}

inline std::string upgraded(const std::string& text) {
  const std::vector<Line> lines = linesOf(text);
  const std::vector<bool> old = oldGoalLines(lines);
  std::string result;
  for (size_t i = 0; i < lines.size(); ++i) {
    result += (old[i] ? newLine : lines[i].content) + lines[i].end;
  }
  return result;
}

}  // namespace goal_model
