/*
 * Rebuilds a combo box's items from the calendar manager's answer and acts on the item the user
 * picks. preparePopup() asks for access and hands the answer to preparePopupBody(), which clears
 * and refills everything; adding or removing a file ends in preparePopup() again. The type of an
 * item's data tells what it is: a string is a calendar's identifier, a map is a calendar-files
 * item, and headings, errors and the warning carry none. What must outlast a refill is kept on the
 * combo box itself as dynamic properties, beside a child object that holds the signal connection.
 */
#include "activity/widgets/CalendarPopup.h"

#include "activity/CalendarManager.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QStandardItemModel>
#include <QVariantMap>

#include <algorithm>
#include <map>

namespace lumivex {
namespace {

// The authorize item's activation is wired through this child of the pop-up, so each fill
// replaces the wiring of the previous one.
const char* const authorizeHookName = "lumivexCalendarAuthorizeHook";
// The calendar the pop-up stands for: the one it was filled for, then each one the user picks. The
// items of the menu's own fill the pop-up again for it.
const char* const chosenCalendarProperty = "lumivexChosenCalendar";
// Read at each activation rather than at the fill, and left alone by refills, so setting it once
// is enough.
const char* const filesItemsByOwnerProperty = "lumivexCalendarFilesByOwner";

// One chooser for the whole process, made on first use; while it is empty, the file dialog is
// used.
calendarPopup::FilesChooser& filesChooser() {
    static calendarPopup::FilesChooser chooser;
    return chooser;
}

// The keys of the calendar-files items' data.
const QString filesKey = QStringLiteral("calendarFiles");
const QString addValue = QStringLiteral("add");
const QString removeValue = QStringLiteral("remove");
const QString pathKey = QStringLiteral("path");
const QString identifierKey = QStringLiteral("identifier");

QStringList askForCalendarFiles(QWidget* parent, const QString& directory) {
    QFileDialog dialog(parent, QStringLiteral("Add Calendar Files"));
    // Always where calendars were chosen before, never where another dialog was left.
    dialog.setDirectory(directory);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters({QStringLiteral("Calendars (*.ics)")});
    // Qt's own dialog lets a folder be chosen too: its .ics files are the calendars.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

// Appends an item and returns its model item, so that callers can add an icon or tool tip. With a
// model of another class the result is null and the item stays enabled, so callers check before
// using it.
QStandardItem* addItem(QComboBox* popup, const QString& title, const QVariant& data, bool enabled) {
    popup->addItem(title, data);
    auto* model = qobject_cast<QStandardItemModel*>(popup->model());
    QStandardItem* item = model ? model->item(popup->count() - 1) : nullptr;
    if (item) item->setEnabled(enabled);
    return item;
}

QString displaySourceTitle(const QString& sourceTitle) {
    return sourceTitle == calendarPopup::defaultSourceTitle ? calendarPopup::defaultSourceDisplayTitle : sourceTitle;
}

// The hook is the connection's context object: deleting it cuts the connection, and it goes with
// the pop-up, its parent. The manager is held weakly, so an open pop-up does not keep it alive.
void wireAuthorizeItem(const std::shared_ptr<CalendarManager>& manager, QComboBox* popup) {
    auto* hook = new QObject(popup);
    hook->setObjectName(QString::fromLatin1(authorizeHookName));
    std::weak_ptr<CalendarManager> weakManager = manager;
    QObject::connect(popup, &QComboBox::activated, hook, [weakManager, popup](int index) {
        // A picked calendar is recorded even when the owner runs the files items itself; only
        // those items are left to the owner.
        if (const QVariant data = popup->itemData(index); data.typeId() == QMetaType::QString)
            popup->setProperty(chosenCalendarProperty, data);
        else if (popup->property(filesItemsByOwnerProperty).toBool())
            return;
        else if (const auto strongManager = weakManager.lock())
            performCalendarFilesItem(strongManager, popup, index);
    });
}

// Ends the menu with the item that adds files and one per chosen file that takes it away.
void addCalendarFilesItems(const std::shared_ptr<CalendarManager>& manager, QComboBox* popup, const QString& identifier) {
    // An empty menu gets no separator, as when no files are chosen and the add item stands alone.
    if (popup->count() > 0) popup->insertSeparator(popup->count());
    QVariantMap add;
    add.insert(QStringLiteral("popup"), QVariant::fromValue(static_cast<QObject*>(popup)));
    add.insert(identifierKey, identifier);
    add.insert(filesKey, addValue);
    addItem(popup, calendarPopup::addCalendarFilesTitle, add, true);
    const QStringList chosen = manager->chosenCalendarFiles();
    for (const QString& path : chosen) {
        QVariantMap remove;
        remove.insert(identifierKey, identifier);
        remove.insert(filesKey, removeValue);
        remove.insert(pathKey, path);
        if (QStandardItem* item = addItem(popup, calendarPopup::removeCalendarFileTitle(path, chosen), remove, true))
            item->setToolTip(path);
    }
}

}  // namespace

namespace calendarPopup {

void setFilesChooser(FilesChooser chooser) { filesChooser() = std::move(chooser); }

QString removeCalendarFileTitle(const QString& path, const QStringList& chosen) {
    const QString name = QFileInfo(path).fileName();
    // The path itself is in the list, so one match is normal and two mean a clash: /a/team.ics and
    // /b/team.ics both show whole paths. A path ending in a slash has an empty file name and is
    // shown whole too.
    const bool shared = std::count_if(chosen.begin(), chosen.end(),
                                      [&](const QString& other) { return QFileInfo(other).fileName() == name; }) > 1;
    return QStringLiteral("Remove “%1”").arg(shared || name.isEmpty() ? path : name);
}

QIcon swatch(const QColor& color) {
    QImage image(swatchSize, swatchSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The inset of 1 leaves 11 of the 13 pixels, so the rim, half of whose width lies outside the
    // path, is not clipped at the image's edge.
    path.addRoundedRect(QRectF(0, 0, swatchSize, swatchSize).adjusted(1, 1, -1, -1), 2, 2);
    painter.fillPath(path, color);
    // A lighter rim: 30 % of the way to white.
    const QColor rgb = color.toRgb();
    // A component of 0.5 becomes 0.5 + 0.5 × 0.3 = 0.65; alpha is kept.
    const QColor rim = QColor::fromRgbF(rgb.redF() + (1 - rgb.redF()) * 0.3f, rgb.greenF() + (1 - rgb.greenF()) * 0.3f,
                                        rgb.blueF() + (1 - rgb.blueF()) * 0.3f, rgb.alphaF());
    painter.strokePath(path, QPen(rim, 1));
    // The painter must let go of the image before it is converted to a pixmap.
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

bool titleLess(const QString& a, const QString& b) {
    // Composing first makes an accented letter equal to its base letter plus combining mark.
    // Comparing UTF-32 values matters beyond the 16-bit range, where surrogates would sort before
    // U+E000 to U+FFFF.
    const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

}  // namespace calendarPopup

void preparePopup(const std::shared_ptr<CalendarManager>& manager, QComboBox* popup, const QString& identifier) {
    // Either the pop-up or the manager may be gone when the answer arrives; then nothing is
    // filled.
    QPointer<QComboBox> target(popup);
    std::weak_ptr<CalendarManager> weakManager = manager;
    manager->requestFullAccess([target, weakManager, identifier](const EventStoreAccess& access) {
        const auto strongManager = weakManager.lock();
        if (target && strongManager) preparePopupBody(strongManager, access, target, identifier);
    });
}

void preparePopupBody(const std::shared_ptr<CalendarManager>& manager, const EventStoreAccess& access,
                      QComboBox* popup, const QString& identifier) {
    // Clearing, adding and selecting would each announce a changed index; blocked until the
    // return, the refill is not mistaken for a choice by the user.
    const QSignalBlocker blocker(popup);
    // The old hook goes before a new one is wired, or one activation would run its action twice.
    // On the first fill there is none, and deleting null does nothing.
    delete popup->findChild<QObject*>(QString::fromLatin1(authorizeHookName), Qt::FindDirectChildrenOnly);
    popup->clear();
    popup->setIconSize(QSize(calendarPopup::swatchSize, calendarPopup::swatchSize));

    wireAuthorizeItem(manager, popup);
    popup->setProperty(chosenCalendarProperty, identifier);
    // A file that cannot be read is taken away, or another added, from the same menu.
    if (access.error || !access.granted) {
        if (access.error) addItem(popup, *access.error, QVariant(), false);
        // Without an error, access is missing and the files items are the way to get it, so they
        // are added in any case. After an error they appear only if the manager works with
        // calendar files.
        if (!access.error || manager->handlesCalendarFiles()) addCalendarFilesItems(manager, popup, identifier);
        // A combo box selects the first item added to an empty list; this undoes that.
        popup->setCurrentIndex(-1);
        return;
    }

    // Accounts in the store's order of first appearance, then sorted by their shown titles.
    struct Group {
        QString title;
        QList<EventCalendar> calendars;
    };
    QList<Group> groups;
    for (const EventCalendar& calendar : manager->store()->calendars()) {
        // Grouped by the shown title, so accounts whose titles are displayed alike share one
        // heading.
        const QString title = displaySourceTitle(calendar.sourceTitle);
        auto found = std::find_if(groups.begin(), groups.end(), [&](const Group& group) { return group.title == title; });
        if (found == groups.end()) {
            groups.append({title, {}});
            // Appending may move the list's storage, so the iterator is taken again.
            found = groups.end() - 1;
        }
        found->calendars.append(calendar);
    }
    for (Group& group : groups)
        std::stable_sort(group.calendars.begin(), group.calendars.end(),
                         [](const EventCalendar& a, const EventCalendar& b) { return calendarPopup::titleLess(a.title, b.title); });
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group& a, const Group& b) { return calendarPopup::titleLess(a.title, b.title); });

    // A row in the combo box, where headings and separators count as well. With two accounts of
    // two and one calendars, the rows are heading 0, calendars 1 and 2, separator 3, heading 4 and
    // calendar 5. A single account gets no heading, so its calendars start at 0.
    int selected = -1;
    for (int g = 0; g < groups.size(); ++g) {
        if (groups.size() >= 2) {
            if (g > 0) popup->insertSeparator(popup->count());
            addItem(popup, groups[g].title, QVariant(), false);
        }
        for (const EventCalendar& calendar : groups[g].calendars) {
            QStandardItem* item = addItem(popup, calendar.title, calendar.calendarIdentifier, true);
            if (item) item->setIcon(calendarPopup::swatch(QColor(calendar.color)));
            if (!identifier.isEmpty() && calendar.calendarIdentifier == identifier) selected = popup->count() - 1;
        }
    }
    if (manager->handlesCalendarFiles()) addCalendarFilesItems(manager, popup, identifier);
    // The warning goes in at row 0 and shifts the rest down, which upsets no index because nothing
    // was selected. The stale identifier stays in the property, so a later refill looks for that
    // calendar again.
    if (selected < 0 && !identifier.isEmpty()) {
        popup->insertItem(0, calendarPopup::warningTitle);
        if (auto* model = qobject_cast<QStandardItemModel*>(popup->model()))
            if (QStandardItem* item = model->item(0)) item->setEnabled(false);
        selected = 0;
    }
    // Read-only calendar files have no default calendar for new events: with none chosen yet,
    // nothing is selected and no choice is sent.
    popup->setCurrentIndex(selected);
}

void openCalendarPrivacySystemSettings(const std::shared_ptr<CalendarManager>& manager, QComboBox* popup,
                                       const QString& identifier, QWidget* window) {
    // The pop-up may go while the dialog runs.
    QPointer<QComboBox> target(popup);
    QWidget* parent = window ? window : popup ? popup->window() : nullptr;
    const QString directory = manager->calendarFilesFolder();
    const auto& chooser = filesChooser();
    const QStringList chosen = chooser ? chooser(parent, directory) : askForCalendarFiles(parent, directory);
    if (!chosen.isEmpty()) manager->addCalendarFiles(chosen);
    // Filled again either way: a cancelled choice shows the calendar chosen before, not this item.
    if (target) preparePopup(manager, target, identifier);
}

void setCalendarFilesItemsByOwner(QComboBox* popup) { popup->setProperty(filesItemsByOwnerProperty, true); }

bool performCalendarFilesItem(const std::shared_ptr<CalendarManager>& manager, QComboBox* popup, int index,
                              QWidget* window) {
    if (!popup || !manager) return false;
    const QVariant data = popup->itemData(index);
    if (data.typeId() != QMetaType::QVariantMap) return false;
    const QVariantMap object = data.toMap();
    // The recorded choice wins over the identifier stored in the item at the fill. Filled for
    // calendar A, with B picked since, the menu is filled again for B.
    QVariant identifier = popup->property(chosenCalendarProperty);
    if (identifier.typeId() != QMetaType::QString) identifier = object.value(identifierKey);
    if (identifier.typeId() != QMetaType::QString) return false;
    const QString what = object.value(filesKey).toString();
    if (what == addValue) {
        openCalendarPrivacySystemSettings(manager, popup, identifier.toString(), window);
        return true;
    }
    if (what != removeValue) return false;
    // Removed before the refill, so the new menu no longer offers this file. If the chosen
    // calendar is gone from the store as a result, the refill shows the warning.
    manager->removeCalendarFile(object.value(pathKey).toString());
    preparePopup(manager, popup, identifier.toString());
    return true;
}

}  // namespace lumivex
