#pragma once

// What a screen reader learns of the day course window, whose bars it
// cannot see: a table with a row for each interval of the course and the
// columns start, intensity, amount, sum since midnight, particle count,
// weather, what its drops say (R, its ratio to the intensity, dBZ, Dm, σm,
// log₁₀ Nw, Nt, LWC and the area they rest on, or why there are none) and
// state ("nicht lesbar", "unplausibel: …"). The interval shown
// in the main window is its selected row, and while the window has the
// keyboard that row has the screen reader's focus, so that each step of the
// arrow keys is announced.

class QAccessibleInterface;
class QObject;
class QString;

namespace tropolux {

class DayCourseWindow;

// The day course window's interface, for QAccessible::installFactory.
QAccessibleInterface* DayCourseAccessibleFactory(const QString& className, QObject* object);

// Tells assistive tools that the window shows another day: its rows are new.
void AnnounceDayCourseRows(DayCourseWindow& window);

// Tells them that the marked interval is another one (interval numbers as
// the main window's list counts them, 0 for none): its row is selected now,
// and has their focus while the window has the keyboard.
void AnnounceMarkedRow(DayCourseWindow& window, int previousMarked);

// Gives their focus to the table: to the marked row, or to the table itself
// while no interval is marked. For a window that has just got the keyboard.
void FocusDayCourseTable(DayCourseWindow& window);

} // namespace tropolux
