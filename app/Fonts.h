#pragma once

#include <QFont>

#include <thread>

namespace tropolux {

// The design's fonts, sized in points at 96 dpi and drawn for the boxes of
// MS Sans Serif. Debian's fonts-wine carries free fonts with those metrics.
enum class DesignFont {
    Default,    // MS Sans Serif 8.25 pt: an 11 px em, the bitmap's 13 px strike
    Medium,     // 9.75 pt, a 13 px em
    LargeBold,  // 13.5 pt bold, an 18 px em
    HugeBold,   // 18 pt bold, a 24 px em
};

// Loads the design's font files once; where they are missing a narrow
// scalable font stands in. Call it under the application object: on a
// screen scaled above 1 the default size takes a scalable font.
void LoadDesignFonts();

QFont FontOf(DesignFont font);

// Has fontconfig read its configuration, some fifty XML files, on a thread
// of its own, on another core than the window's. Begun before the window
// system is reached, that reading is over by the time the window asks for
// its first font, which otherwise waited for it: some 5 ms of the start.
// On the window's core it had taken 4 ms from Qt's reaching of the X
// server.
class FontConfigurationAhead {
public:
    FontConfigurationAhead();
    // Waits for the reading, if it is still on.
    ~FontConfigurationAhead();
    void wait();
    FontConfigurationAhead(const FontConfigurationAhead&) = delete;
    FontConfigurationAhead& operator=(const FontConfigurationAhead&) = delete;

private:
    std::thread reading_;
};

// The largest pixel size, at most that of `font`, at which `sample` fits in
// `width` pixels: the design's boxes were drawn for slightly narrower glyphs.
QFont FittedFont(QFont font, const QString& sample, int width);

// Draws the characters of German texts once in Qt's default font into a
// scratch picture. The main window never uses that font, but the overview,
// the day course and the dialogs do: the first of them opened had its face
// read and every glyph drawn for the first time in the turn that made it.
// Meant for a moment when the window is idle.
void DrawDefaultFontAhead();

} // namespace tropolux
