// The page as the window last showed it, and where it sits in a window of any size. A new page
// goes to the display as bands of the pixel rows that changed, so a key that moves the
// selection sends two text rows, not the whole page.
#pragma once
#include <cstdint>
#include <vector>

struct PixelRows {
  int first = 0;  // the band's top pixel row
  int count = 0;
};

// Copies into shown the rows of page that differ from it and returns them as bands, top to
// bottom; bands less than a text row apart are joined, since each band is a request to the
// display. A page of the wrong size counts as black; shown is sized to a whole page.
std::vector<PixelRows> takeChangedRows(const std::vector<uint32_t>& page,
                                       std::vector<uint32_t>& shown);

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
