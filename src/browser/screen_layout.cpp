#include "browser/screen_layout.h"

#include <string>
#include <vector>

#include "app/app_state.h"
#include "platform/date_serial.h"
#include "platform/text_screen.h"
#include "text/format_using.h"
#include "text/quote_text.h"
#include "text/wrap_text.h"

const char* const programTitle = "Tiltworld Map Compiler UI (bakeUI) 0.15";

static const char* const instructions =
    "Instructions: Use this interface to manage and compile levels and holes for Tiltworld and "
    "Tiltgreen. Filter may be adjusted to list only certain maps, and/or change directories. "
    "Additional commands below.";
static const char* const columnTitles =
    "File                        Map date     Compile date   Attributes scanned   Status";
static const char* const commandLine =
    "<ESC> Leave bakeUI, <F2> Compile all, <F3> Compile outdated, <F4> Scan attribute, <DEL> "
    "Reset cache";
static const char* const bothDatesMask =
    "\\                      \\    ##/##/####    ##/##/####    ";
static const char* const mapDateMask = "\\                      \\    ##/##/####    --/--/----    ";
static const char* const countMask = " ###,### instances   ";
static const uint16_t wrapWidth = textColumns;  // wrapped texts fill whole screen rows

static void setForeground(Color color) {
  setColor(color, 0, keepBackground);
}

static std::vector<FieldValue> dateFields(double serial) {
  const CalendarDate date = dateOfSerial(serial);
  return {int64_t(date.month), int64_t(date.day), int64_t(date.year)};
}

static std::string attributeColumn(const LevelRow& row) {
  if (app.attribute.empty()) return "  Not applicable     ";
  if (row.attributeCount == 1) return "       1 instance    ";
  return formatUsing(countMask, {int64_t(row.attributeCount)});
}

void drawHeader() {
  setColor(colorWhite, colorBlack, keepNone);
  clearScreen();
  setForeground(colorCyan);
  printText(programTitle, false);
  if (app.attribute.empty()) {
    printText(" - No attributes being scanned", true);
  } else {
    printText(" - Scanned for attribute ", false);
    printText(quoteText(app.attribute), true);
  }
  setForeground(colorWhite);
}

void browserPass() {
  printText(wrapText(instructions, wrapWidth), true);
  printText("", true);
  setForeground(colorCyan);
  locate(7, 1);
  printText("Available levels (", false);
  printText(app.filter, false);
  printText("*.map)", true);
  printText(columnTitles, true);
  scanLevels();
  locate(34, 1);
  setColor(colorCyan, colorBlack, keepNone);
  if (app.listedCount != 0) {
    printText(std::to_string(app.listedCount), false);
    printText(" map files found", true);
  }
  locate(35, 1);
  setForeground(colorMagenta);
  printText(wrapText(app.selectionMessage, wrapWidth), true);
  setForeground(colorWhite);
  printText(wrapText(commandLine, wrapWidth), true);
  copyPage();
}

void startLevelRow(const LevelRow&, bool selected) {
  setColor(0, selected ? colorNavy : colorBlack, keepForeground);
}

void printLevelRow(const LevelRow& row) {
  setForeground(colorWhite);
  std::vector<FieldValue> fields{row.baseName};
  const std::vector<FieldValue> mapDate = dateFields(row.mapDate);
  fields.insert(fields.end(), mapDate.begin(), mapDate.end());
  if (row.compiledExists) {
    const std::vector<FieldValue> compiledDate = dateFields(row.compiledDate);
    fields.insert(fields.end(), compiledDate.begin(), compiledDate.end());
  }
  printText(formatUsing(row.compiledExists ? bothDatesMask : mapDateMask, fields), false);
  setForeground(colorYellow);
  printText(attributeColumn(row), false);
  const LevelStatusInfo& status = statusInfo(row.status);
  setForeground(status.color);
  printText(status.text, true);
}
