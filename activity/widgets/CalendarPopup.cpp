#include "activity/widgets/CalendarPopup.h"

#include "activity/CalendarManager.h"

#include <QComboBox>
#include <QFileDialog>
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

calendarPopup::FilesChooser& filesChooser() {
    static calendarPopup::FilesChooser chooser;
    return chooser;
}

QStringList askForCalendarFiles(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Add Calendar Files"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters({QStringLiteral("Calendars (*.ics)")});
    // Qt's own dialog lets a folder be chosen too: its .ics files are the calendars.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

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

void wireAuthorizeItem(const std::shared_ptr<CalendarManager>& manager, QComboBox* popup) {
    auto* hook = new QObject(popup);
    hook->setObjectName(QString::fromLatin1(authorizeHookName));
    std::weak_ptr<CalendarManager> weakManager = manager;
    QObject::connect(popup, &QComboBox::activated, hook, [weakManager, popup](int index) {
        const QVariant data = popup->itemData(index);
        if (data.typeId() != QMetaType::QVariantMap) return;
        const QVariantMap object = data.toMap();
        const auto strongManager = weakManager.lock();
        if (!strongManager || object.value(QStringLiteral("identifier")).typeId() != QMetaType::QString) return;
        openCalendarPrivacySystemSettings(strongManager, popup, object.value(QStringLiteral("identifier")).toString());
    });
}

}  // namespace

namespace calendarPopup {

void setFilesChooser(FilesChooser chooser) { filesChooser() = std::move(chooser); }

QIcon swatch(const QColor& color) {
    QImage image(swatchSize, swatchSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, swatchSize, swatchSize).adjusted(1, 1, -1, -1), 2, 2);
    painter.fillPath(path, color);
    // A lighter rim: 30 % of the way to white.
    const QColor rgb = color.toRgb();
    const QColor rim = QColor::fromRgbF(rgb.redF() + (1 - rgb.redF()) * 0.3f, rgb.greenF() + (1 - rgb.greenF()) * 0.3f,
                                        rgb.blueF() + (1 - rgb.blueF()) * 0.3f, rgb.alphaF());
    painter.strokePath(path, QPen(rim, 1));
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

bool titleLess(const QString& a, const QString& b) {
    const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

}  // namespace calendarPopup

void preparePopup(const std::shared_ptr<CalendarManager>& manager, QComboBox* popup, const QString& identifier) {
    QPointer<QComboBox> target(popup);
    std::weak_ptr<CalendarManager> weakManager = manager;
    manager->requestFullAccess([target, weakManager, identifier](const EventStoreAccess& access) {
        const auto strongManager = weakManager.lock();
        if (target && strongManager) preparePopupBody(strongManager, access, target, identifier);
    });
}

void preparePopupBody(const std::shared_ptr<CalendarManager>& manager, const EventStoreAccess& access,
                      QComboBox* popup, const QString& identifier) {
    const QSignalBlocker blocker(popup);
    delete popup->findChild<QObject*>(QString::fromLatin1(authorizeHookName), Qt::FindDirectChildrenOnly);
    popup->clear();
    popup->setIconSize(QSize(calendarPopup::swatchSize, calendarPopup::swatchSize));

    if (access.error) {
        addItem(popup, *access.error, QVariant(), false);
        popup->setCurrentIndex(-1);
        return;
    }
    if (!access.granted) {
        QVariantMap object;
        object.insert(QStringLiteral("popup"), QVariant::fromValue(static_cast<QObject*>(popup)));
        object.insert(QStringLiteral("identifier"), identifier);
        addItem(popup, calendarPopup::addCalendarFilesTitle, object, true);
        popup->setCurrentIndex(-1);
        wireAuthorizeItem(manager, popup);
        return;
    }

    // Accounts in the store's order of first appearance, then sorted by their shown titles.
    struct Group {
        QString title;
        QList<EventCalendar> calendars;
    };
    QList<Group> groups;
    for (const EventCalendar& calendar : manager->store()->calendars()) {
        const QString title = displaySourceTitle(calendar.sourceTitle);
        auto found = std::find_if(groups.begin(), groups.end(), [&](const Group& group) { return group.title == title; });
        if (found == groups.end()) {
            groups.append({title, {}});
            found = groups.end() - 1;
        }
        found->calendars.append(calendar);
    }
    for (Group& group : groups)
        std::stable_sort(group.calendars.begin(), group.calendars.end(),
                         [](const EventCalendar& a, const EventCalendar& b) { return calendarPopup::titleLess(a.title, b.title); });
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group& a, const Group& b) { return calendarPopup::titleLess(a.title, b.title); });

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
                                       const QString& identifier) {
    QPointer<QComboBox> target(popup);
    const auto& chooser = filesChooser();
    const QStringList chosen = chooser ? chooser(popup ? popup->window() : nullptr) : askForCalendarFiles(popup ? popup->window() : nullptr);
    if (chosen.isEmpty() || !manager->addCalendarFiles(chosen)) {
        // Nothing chosen: the pop-up stays as it was, with nothing selected.
        if (target) {
            const QSignalBlocker blocker(target.data());
            target->setCurrentIndex(-1);
        }
        return;
    }
    if (target) preparePopup(manager, target, identifier);
}

}  // namespace lumivex
