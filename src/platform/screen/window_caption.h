// A window's caption from the screen's title.
#pragma once
#include <string>

// Window captions are UTF-8: a title's UTF-8 characters pass as they are, any other byte is
// taken as the code page 437 character the screen shows for it.
std::string utf8Caption(const std::string& title);
