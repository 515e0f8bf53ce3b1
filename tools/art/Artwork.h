#pragma once

// The viewer's artwork, drawn from code so that every picture in assets/ can
// be made again. All sizes are in pixels at scale 1; `scale` draws the same
// picture with that many device pixels to each of them, for screens scaled
// by 2 (the "@2x" files).

#include <QImage>
#include <QString>

#include <vector>

namespace tropolux::art {

// The weather pictures sit at the top-left corner of 81 x 73 panels.
constexpr int WeatherWidth = 75;
constexpr int WeatherHeight = 65;

// The animated weather pictures: five frames of 200 ms in which the
// precipitation falls one full pattern step, so that the loop runs smoothly.
constexpr int FrameCount = 5;
constexpr int FrameDelayMs = 200;

// The velocity-axis title, standing upright beside the chart.
constexpr int AxisTitleWidth = 23;
constexpr int AxisTitleHeight = 182;

// The window icon keeps to a 16-colour palette, transparent included.
constexpr int IconColours = 16;

enum class Falling { SmallDrops, LargeDrops, DropsAndSnow, Snow };

// A yellow sun partly behind a small blue-grey cloud, on white.
QImage SunBehindCloud(int scale = 1);

// A blue cloud with the given precipitation below it, on transparent ground;
// FrameCount frames, the first of which also stands as the still picture.
std::vector<QImage> FallingFrames(Falling kind, int scale = 1);

// A blue cloud with small square ice pellets below it, on white.
QImage IcePellets(int scale = 1);

// "Fallgeschwindigkeit in m/s" in black on #BFBFBF, turned to read upward.
// fontFamily must name a loaded Tahoma.
QImage AxisTitle(const QString& fontFamily, int scale = 1);

// A light grey-and-white cloud with dark drops falling slantwise; size is 16
// or 32. An indexed image of at most IconColours colours.
QImage WindowIcon(int size);

// The same picture for desktop menus and file managers at 48 or 256 pixels:
// drawn smooth in full colour, since the 16-colour pixel art does not scale.
QImage DesktopIcon(int size);

} // namespace tropolux::art
