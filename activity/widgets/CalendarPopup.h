#pragma once
// Fills a pop-up (a QComboBox over its QStandardItemModel) with the user's calendars, grouped by
// account, each with a colour swatch and its identifier as item data. With no calendar files
// chosen, its one item offers to add some; when none of the chosen files can be read, it shows why.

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

// Asks the user for .ics files and folders; empty when the user cancels.
using FilesChooser = std::function<QStringList(QWidget* parent)>;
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
// The "Add Calendar Files…" item: asks for files, keeps them and fills the pop-up again.
void openCalendarPrivacySystemSettings(const std::shared_ptr<CalendarManager>& manager, QComboBox* popup,
                                       const QString& identifier);

}  // namespace lumivex
