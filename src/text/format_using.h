// Field masks: text fields "\  \" and digit fields "###,###" filled with values in order.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

using FieldValue = std::variant<std::string, int64_t>;

std::string formatUsing(std::string_view mask, std::span<const FieldValue> values);
inline std::string formatUsing(std::string_view mask, std::initializer_list<FieldValue> values) {
  return formatUsing(mask, std::span<const FieldValue>(values.begin(), values.size()));
}
