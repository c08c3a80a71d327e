#pragma once
// The pixel plot: reads 16-bit RGB565 pixel values written as hex text into the capture file
// Tmp.txt and shows them at the top-left corner of the screen, pixel (c, r) at (c, r).

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

struct TPlotPixel {
    int32_t Column;
    int32_t Row;
    uint8_t Red;
    uint8_t Green;
    uint8_t Blue;

    friend bool operator==(const TPlotPixel&, const TPlotPixel&) = default;
};

// The pixels that pixel text (spaces already removed) paints, in painting order.
std::vector<TPlotPixel> DecodePixelText(const std::string& Text, int32_t Height, int32_t Width);

// The whole plot command. Opens Tmp.txt in the current directory without sharing (flock
// LOCK_EX|LOCK_NB on the descriptor), reads it up to the first zero byte, removes every space
// with TSysMethod::DeleteAllOf, reads Height then Width with StrToInt, decodes and shows the
// pixels in a frameless top-level window at the screen's top-left corner, pixel (c, r) at
// (c, r), that a click or Escape closes. Returns that window, or nullptr when nothing was
// painted. Raises Exception "Cannot open file \"<full path>\". <system's reason>" when Tmp.txt
// cannot be opened, EConvertError for a bad height or width text (height first). The file is
// closed on every path.
//
// Only what can appear on the screen is read and shown: the window is clipped to the primary
// screen, and reading stops once the text holds the last pixel that can still be seen. The
// window deletes itself when closed and closes itself when the application quits.
QWidget* BmpDraw(const std::string& HeightText, const std::string& WidthText);
