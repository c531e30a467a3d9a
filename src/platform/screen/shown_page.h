// The page as the window last showed it, and where it sits in a window of any size. A new page
// goes to the display as bands of the pixel rows that changed, so a key that moves the
// selection sends two text rows, not the whole page.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/screen/text_screen.h"

struct PixelRows {
  int first = 0;  // the band's top pixel row
  int count = 0;
};

// Brings shown (the cells that pixels show) up to page: draws into pixels only the cells that
// differ and returns the pixel rows they changed as bands, top to bottom; bands less than a text
// row apart are joined, since each band is a request to the display. Empty pixels are sized to
// a whole page and drawn whole.
std::vector<PixelRows> takeChangedCells(const CellPage& page, CellPage& shown,
                                        std::vector<uint32_t>& pixels);
// The same, looking only at the rows named, into bands (emptied first, its memory kept): the
// rows left out must already be alike in page and shown.
void takeChangedCells(const CellPage& page, PageRows rows, CellPage& shown,
                      std::vector<uint32_t>& pixels, std::vector<PixelRows>& bands);

// The rows in which two pages differ.
PageRows differingRows(const CellPage& a, const CellPage& b);
// Copies the rows named from one page to the other.
void copyPageRows(const CellPage& from, PageRows rows, CellPage& to);

struct PageLayout {
  int scale = 1;  // each page pixel is scale x scale window pixels; 0 when shrunk to fit
  int left = 0;   // the page's top left corner in the window
  int top = 0;
  int width = 0;  // the page's size in the window
  int height = 0;
};

// The largest whole factor at which the page fits a window of that size, centred; a window
// smaller than the page shows all of it shrunk to fit, its proportions kept.
PageLayout pageLayoutIn(int width, int height);
