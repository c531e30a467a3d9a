// Field masks: text fields "\  \" and digit fields "###,###" filled with values in order.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

using FieldValue = std::variant<std::string, int64_t>;

struct MaskField {
  size_t start = 0;  // first mask byte of the field
  size_t end = 0;    // one past its last byte
  bool digits = false;
  bool separators = false;
};

// A mask with its fields found, once for a mask that fills many rows.
struct FieldMask {
  std::string text;
  std::vector<MaskField> fields;
};
FieldMask fieldMaskOf(std::string_view text);

std::string formatUsing(const FieldMask& mask, std::span<const FieldValue> values);
std::string formatUsing(std::string_view mask, std::span<const FieldValue> values);
inline std::string formatUsing(std::string_view mask, std::initializer_list<FieldValue> values) {
  return formatUsing(mask, std::span<const FieldValue>(values.begin(), values.size()));
}
