#pragma once
// Fills a pop-up (a QComboBox over its QStandardItemModel) with the user's calendars, grouped by
// account, each with a colour swatch and its identifier as item data. With no calendar files
// chosen, its one item offers to add some; when none of the chosen files can be read, it shows why.
// Once files are chosen, the menu ends with an item to add more and one to take each away.

#include "platform/EventStore.h"

#include <QColor>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QWidget;

namespace lumivex {

class CalendarManager;

namespace calendarPopup {
inline const QString addCalendarFilesTitle = QStringLiteral("Add Calendar Files…");
inline const QString warningTitle = QStringLiteral("⚠️ Calendar unavailable — select a calendar");
// The account of calendars that are plain files of the user's.
inline const QString defaultSourceTitle = QStringLiteral("Default");
inline const QString defaultSourceDisplayTitle = QStringLiteral("On This Computer");
constexpr int swatchSize = 13;

// Takes one chosen file or folder away: "Remove “team.ics”" (the whole path when two share a name).
QString removeCalendarFileTitle(const QString& path, const QStringList& chosen);

// Asks the user for .ics files and folders, starting in `directory`; empty when the user cancels.
using FilesChooser = std::function<QStringList(QWidget* parent, const QString& directory)>;
// Tests replace the file dialog; an empty chooser puts the dialog back.
void setFilesChooser(FilesChooser chooser);

QIcon swatch(const QColor& color);
// Plain code-point order of the composed texts: not locale-aware, upper case first.
bool titleLess(const QString& a, const QString& b);
}  // namespace calendarPopup

// Asks for access and fills the pop-up when the answer arrives on the main queue (never inside
// this call); until then the pop-up keeps its items.
void preparePopup(const std::shared_ptr<CalendarManager>& manager, QComboBox* popup, const QString& identifier);
// Fills the pop-up for the answer, selecting the calendar of the identifier (empty: none chosen
// yet, nothing selected). A stale identifier gets the warning item first, selected.
void preparePopupBody(const std::shared_ptr<CalendarManager>& manager, const EventStoreAccess& access,
                      QComboBox* popup, const QString& identifier);
// The "Add Calendar Files…" item: asks for files (the dialog over `window`, else over the pop-up's
// window), keeps them and fills the pop-up again.
void openCalendarPrivacySystemSettings(const std::shared_ptr<CalendarManager>& manager, QComboBox* popup,
                                       const QString& identifier, QWidget* window = nullptr);
// The pop-up's owner runs its calendar-files items itself (performCalendarFilesItem), later than
// the pop-up's `activated` signal: a file dialog's event loop run inside the signal may rebuild the
// pop-up under the choice still being delivered. Set before preparePopup().
void setCalendarFilesItemsByOwner(QComboBox* popup);
// The pop-up's item at `index` when it adds calendar files or takes one away: does so and fills the
// pop-up again. False (and nothing done) for any other item.
bool performCalendarFilesItem(const std::shared_ptr<CalendarManager>& manager, QComboBox* popup, int index,
                              QWidget* window = nullptr);

}  // namespace lumivex
