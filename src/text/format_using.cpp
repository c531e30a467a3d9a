#include "text/format_using.h"

#include <algorithm>
#include <charconv>
#include <cstddef>

#include "platform/screen/utf8_cells.h"

static size_t fieldWidth(const MaskField& field) {
  return field.end - field.start;
}

// A backslash, any number of spaces and a closing backslash; end is 0 when there is none.
static size_t textFieldEnd(std::string_view mask, size_t start) {
  size_t pos = start + 1;
  while (pos < mask.size() && mask[pos] == ' ') ++pos;
  return pos < mask.size() && mask[pos] == '\\' ? pos + 1 : 0;
}

// A run of "#" with "," standing inside it; a comma after the last "#" is literal.
static void findDigitField(std::string_view mask, MaskField& field) {
  size_t commas = 0;  // those before the last "#" seen
  size_t seen = 0;
  field.end = field.start;
  for (size_t pos = field.start; pos < mask.size() && (mask[pos] == '#' || mask[pos] == ',');
       ++pos) {
    if (mask[pos] == ',') {
      ++seen;
      continue;
    }
    field.end = pos + 1;
    commas = seen;
  }
  field.digits = true;
  field.separators = commas != 0;
}

// The first field at or after pos; end is 0 when there is none.
static MaskField fieldFrom(std::string_view mask, size_t pos) {
  for (; pos < mask.size(); ++pos) {
    MaskField field;
    field.start = pos;
    if (mask[pos] == '\\') {
      field.end = textFieldEnd(mask, pos);
    } else if (mask[pos] == '#') {
      findDigitField(mask, field);
    }
    if (field.end != 0) return field;
  }
  return {};
}

// Fields count screen cells: a UTF-8 character is cut whole or kept whole, never split.
static std::string_view cutToCells(std::string_view text, size_t width) {
  return text.substr(0, bytesOfCells(text, width));
}

static void appendLeftAligned(std::string& out, std::string_view text, size_t width) {
  const std::string_view cut = cutToCells(text, width);
  out.append(cut).append(width - cellCount(cut), ' ');
}

// The decimal digits of a magnitude, written into buffer; returns them.
static std::string_view decimalDigits(uint64_t magnitude, char (&buffer)[24]) {
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
  return {buffer, size_t(written.ptr - buffer)};
}

// The value rounded (halves up) to k significant digits, as "%", sign, digits, E, exponent.
static void appendExponentForm(std::string& out, std::string_view digits, bool negative, size_t k) {
  std::string mantissa(digits.substr(0, k));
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
  out += '%';
  out += negative ? '-' : ' ';
  out += mantissa;
  out += exponent < 0 ? "E-" : "E+";
  out += std::to_string(exponent < 0 ? -exponent : exponent);
}

static void appendDigitField(std::string& out, int64_t value, const MaskField& field) {
  const size_t width = fieldWidth(field);
  const bool negative = value < 0;
  const uint64_t magnitude =
      negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  char digitBuffer[24];
  const std::string_view digits = decimalDigits(magnitude, digitBuffer);
  // Sign, digits and a comma before every third digit from the right: 27 bytes at most.
  char text[32];
  size_t size = 0;
  if (negative) text[size++] = '-';
  for (size_t i = 0; i < digits.size(); ++i) {
    if (field.separators && i > 0 && (digits.size() - i) % 3 == 0) text[size++] = ',';
    text[size++] = digits[i];
  }
  if (size <= width) {
    out.append(width - size, ' ').append(text, size);
  } else if (size <= width + 3) {
    out.append(1, '%').append(text, size);
  } else {
    // One position holds the sign; a one-position field still shows one digit.
    appendExponentForm(out, digits, negative, std::max<size_t>(width, 2) - 1);
  }
}

// A value of the other kind than its field still fills the field's width.
static void appendField(std::string& out, const FieldValue& value, const MaskField& field) {
  const size_t width = fieldWidth(field);
  if (const auto* number = std::get_if<int64_t>(&value)) {
    if (field.digits) return appendDigitField(out, *number, field);
    char buffer[24];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, *number).ptr;
    return appendLeftAligned(out, std::string_view(buffer, size_t(end - buffer)), width);
  }
  const auto& text = std::get<std::string>(value);
  if (!field.digits) return appendLeftAligned(out, text, width);
  const std::string_view cut = cutToCells(text, width);
  out.append(width - cellCount(cut), ' ').append(cut);
}

FieldMask fieldMaskOf(std::string_view text) {
  FieldMask mask{std::string(text), {}};
  for (MaskField field = fieldFrom(text, 0); field.end != 0; field = fieldFrom(text, field.end)) {
    mask.fields.push_back(field);
  }
  return mask;
}

std::string formatUsing(const FieldMask& mask, std::span<const FieldValue> values) {
  const std::vector<MaskField>& fields = mask.fields;
  if (fields.empty()) return mask.text;  // nothing to pour into: the mask is all literal
  const std::string_view text = mask.text;
  const std::string_view leading = text.substr(0, fields.front().start);
  std::string out;
  out.reserve(text.size() + 16);
  out.append(leading);
  for (size_t i = 0; i < values.size(); ++i) {
    const size_t index = i % fields.size();
    if (i > 0 && index == 0) out.append(leading);  // the mask begins again for the values left
    const MaskField& field = fields[index];
    appendField(out, values[i], field);
    const size_t literalEnd = index + 1 < fields.size() ? fields[index + 1].start : text.size();
    out.append(text.substr(field.end, literalEnd - field.end));
  }
  return out;
}

std::string formatUsing(std::string_view mask, std::span<const FieldValue> values) {
  return formatUsing(fieldMaskOf(mask), values);
}
