// Field masks: text fields "\  \" and digit fields "###,###" filled with values in order.
#pragma once
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

using FieldValue = std::variant<std::string, int64_t>;

std::string formatUsing(const std::string& mask, const std::vector<FieldValue>& values);
