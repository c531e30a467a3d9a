#include "text/format_using.h"

#include <algorithm>
#include <cstddef>

#include "platform/screen/utf8_cells.h"

struct MaskField {
  size_t start = 0;  // first mask byte of the field
  size_t end = 0;    // one past its last byte
  bool digits = false;
  bool separators = false;
};

static size_t fieldWidth(const MaskField& field) {
  return field.end - field.start;
}

// A backslash, any number of spaces and a closing backslash; end is 0 when there is none.
static size_t textFieldEnd(const std::string& mask, size_t start) {
  size_t pos = start + 1;
  while (pos < mask.size() && mask[pos] == ' ') ++pos;
  return pos < mask.size() && mask[pos] == '\\' ? pos + 1 : 0;
}

// A run of "#" with "," standing inside it; a comma after the last "#" is literal.
static size_t digitFieldEnd(const std::string& mask, size_t start) {
  size_t end = start;
  for (size_t pos = start; pos < mask.size() && (mask[pos] == '#' || mask[pos] == ','); ++pos) {
    if (mask[pos] == '#') end = pos + 1;
  }
  return end;
}

static std::vector<MaskField> findFields(const std::string& mask) {
  std::vector<MaskField> fields;
  size_t pos = 0;
  while (pos < mask.size()) {
    MaskField field;
    field.start = pos;
    if (mask[pos] == '\\') {
      field.end = textFieldEnd(mask, pos);
    } else if (mask[pos] == '#') {
      field.end = digitFieldEnd(mask, pos);
      field.digits = true;
      field.separators = mask.find(',', pos) < field.end;
    }
    if (field.end == 0) {
      ++pos;
      continue;
    }
    fields.push_back(field);
    pos = field.end;
  }
  return fields;
}

// Fields count screen cells: a UTF-8 character is cut whole or kept whole, never split.
static std::string cutToCells(const std::string& text, size_t width) {
  return text.substr(0, bytesOfCells(text, width));
}

static std::string leftAligned(const std::string& text, size_t width) {
  std::string out = cutToCells(text, width);
  out.append(width - cellCount(out), ' ');
  return out;
}

static std::string groupedDigits(const std::string& digits) {
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// The value rounded (halves up) to k significant digits, as "%", sign, digits, E, exponent.
static std::string exponentForm(const std::string& digits, bool negative, size_t k) {
  std::string mantissa = digits.substr(0, k);
  mantissa.resize(k, '0');
  long exponent = static_cast<long>(digits.size()) - static_cast<long>(k);
  if (digits.size() > k && digits[k] >= '5') {
    size_t pos = k;
    while (pos > 0 && mantissa[pos - 1] == '9') mantissa[--pos] = '0';
    if (pos > 0) {
      ++mantissa[pos - 1];
    } else {
      mantissa[0] = '1';  // the carry ran through every digit: 99.. became 100..
      ++exponent;
    }
  }
  std::string out = "%";
  out += negative ? '-' : ' ';
  out += mantissa;
  out += exponent < 0 ? "E-" : "E+";
  out += std::to_string(exponent < 0 ? -exponent : exponent);
  return out;
}

static std::string digitField(int64_t value, const MaskField& field) {
  const size_t width = fieldWidth(field);
  const bool negative = value < 0;
  const uint64_t magnitude =
      negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const std::string digits = std::to_string(magnitude);
  std::string text = negative ? "-" : "";
  text += field.separators ? groupedDigits(digits) : digits;
  if (text.size() <= width) return std::string(width - text.size(), ' ') + text;
  if (text.size() <= width + 3) return "%" + text;
  // One position holds the sign; a one-position field still shows one digit.
  return exponentForm(digits, negative, std::max<size_t>(width, 2) - 1);
}

// A value of the other kind than its field still fills the field's width.
static std::string formatField(const FieldValue& value, const MaskField& field) {
  const size_t width = fieldWidth(field);
  if (const auto* number = std::get_if<int64_t>(&value)) {
    if (field.digits) return digitField(*number, field);
    return leftAligned(std::to_string(*number), width);
  }
  const auto& text = std::get<std::string>(value);
  if (!field.digits) return leftAligned(text, width);
  const std::string cut = cutToCells(text, width);
  return std::string(width - cellCount(cut), ' ') + cut;
}

std::string formatUsing(const std::string& mask, const std::vector<FieldValue>& values) {
  const std::vector<MaskField> fields = findFields(mask);
  if (fields.empty()) return mask;  // nothing to pour into: the mask is all literal
  const std::string leading = mask.substr(0, fields.front().start);
  std::string out = leading;
  for (size_t i = 0; i < values.size(); ++i) {
    const size_t index = i % fields.size();
    if (i > 0 && index == 0) out += leading;
    const MaskField& field = fields[index];
    out += formatField(values[i], field);
    const size_t literalEnd = index + 1 < fields.size() ? fields[index + 1].start : mask.size();
    out.append(mask, field.end, literalEnd - field.end);
  }
  return out;
}
