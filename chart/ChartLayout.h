#pragma once

#include "chart/ControlArray.h"

#include <QChar>
#include <QString>

#include <cstdint>

namespace tropolux {

// What the chart layout reads from the window's controls as designed. All
// values in pixels; the legend lies on the window, everything else on the
// chart panel `Klassen`. Defaults are the window's design values.
struct ChartDesign {
    float KlassenFullHeight = 581; // of `Klassen` on the window, border included
    float LabelXWidth = 17;        // every `LabelX`(i)
    float LabelYWidth = 17;        // every `LabelY`(i)
    float LabelYHeight = 13;
    float LabelXaxWidth = 177;
    float LabelYaxWidth = 23;
    float LabelYaxHeight = 182;
    float WeatherPicLeft = 152; // of `WeatherPic`(0)
    float WeatherPicTop = 12;
    ControlArray<float, 1, 8> ColorScaleLeft{{196, 252, 308, 364, 420, 476, 532, 588}};
    float ColorScaleWidth = 57;  // every `ColorScale`(i)
    float ColorValuesWidth = 29; // every `ColorValues`(i)
};

// Placement of one cell `Klasse`(n). A hidden cell keeps whatever position
// it has; its Left/Top/Width/Height here are zero and mean nothing.
struct CellPlacement {
    bool Visible = false;
    float Left = 0;
    float Top = 0;
    float Width = 0;
    float Height = 0;
};

// End points of a tick line, pixels on `Klassen`.
struct LinePlacement {
    float X1 = 0;
    float Y1 = 0;
    float X2 = 0;
    float Y2 = 0;
};

// A tick caption: where its box goes (its size stays as designed) and its text.
struct LabelPlacement {
    float Left = 0;
    float Top = 0;
    QString Caption;
};

struct ControlPosition {
    float Left = 0;
    float Top = 0;
};

// Everything the start-up layout hands to the controls. Positions are
// single precision and may be fractional (halves, quarters); how they reach
// whole screen pixels is ScreenPixel's (chart/ChartPixels.h).
struct ChartLayout {
    std::int32_t BaseLine = 0; // first pixel row below the matrix
    ControlArray<CellPlacement, 1, 1024> Klasse;
    ControlArray<LinePlacement, 1, 13> Line1;  // diameter ticks, vertical
    ControlArray<LinePlacement, 1, 12> Line2;  // velocity ticks, horizontal
    ControlArray<LabelPlacement, 1, 13> LabelX; // "0.0" .. "6.0"
    ControlArray<LabelPlacement, 1, 12> LabelY; // "0" .. "11"
    ControlPosition LabelXax;
    ControlPosition LabelYax;
    // The weather picture slot: `WeatherPic`(1)-(5) go hidden to this top
    // and left.
    std::int16_t PicTop = 0;
    std::int16_t PicLeft = 0;
    ControlArray<float, 1, 9> ColorValuesLeft; // window pixels
};

// Lays out the chart once from the design values. Integer steps are 32-bit
// with overflow checks, divisions are floating point, and every conversion to
// an integer rounds half to even; an overflow throws std::overflow_error.
// The diameter captions use `decimalSeparator` (the user's regional one).
ChartLayout LayoutChart(const ChartDesign& design, QChar decimalSeparator);

} // namespace tropolux
