/*
 * Fills a table with one row per break from the scheduler and shows it in a main window. The table
 * is a snapshot: the constructor leaves it empty, showWindow() fills it before showing, and later
 * changes appear only when reloadBreaks() runs again.
 */
#include "app/BreakListWindow.h"

#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"

#include <QHeaderView>
#include <QLocale>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lumivex {

BreakListWindow::BreakListWindow(std::shared_ptr<SchedulerControl> scheduler, QString notice)
    : scheduler_(std::move(scheduler)), list_(new QTreeWidget(this)), notice_(new QLabel(notice, this)) {
    setWindowTitle(tr("Lumivex Settings"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(new QLabel(tr("<b>Breaks</b>"), central));
    list_->setColumnCount(5);
    list_->setHeaderLabels({tr("Break"), tr("Length"), tr("Every"), tr("Next due"), tr("Status")});
    list_->setRootIsDecorated(false);
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(list_, 1);
    notice_->setWordWrap(true);
    layout->addWidget(notice_);
    setCentralWidget(central);
    resize(640, 360);
}

void BreakListWindow::showWindow() {
    reloadBreaks();
    show();
    raise();
    activateWindow();
}

void BreakListWindow::setTaskbarEntry(bool shown) {
    // Read before the flag changes, because changing a window flag hides the window; one already
    // hidden stays hidden.
    const bool visible = isVisible();
    // A tool window has no taskbar entry of its own.
    setWindowFlag(Qt::Tool, !shown);
    if (visible) show();
}

void BreakListWindow::reloadBreaks() {
    // Rows are built anew, so a selection does not survive a reload; the tree owns and deletes its
    // items.
    list_->clear();
    for (const auto& item : scheduler_->breaks()) {
        const auto& model = *item->document();
        const auto& state = *model.state();
        const bool manual = model.schedule()->kind() == Break::Schedule::Kind::manually;
        // The first match wins: a break both disabled and paused reads "off". The due date is read
        // only for an enabled, unpaused break whose schedule is not manual.
        const QString next = !state.isEnabled() ? tr("off")
                             : state.isPaused() ? tr("paused")
                             : manual          ? tr("manual")
                                               : QLocale().toString(state.dates()->nextDue.toQDateTime().toLocalTime(), QLocale::ShortFormat);
        list_->addTopLevelItem(new QTreeWidgetItem(
            {model.info()->name(), model.schedule()->durationInterval()->amountWithFullUnitsName(),
             model.schedule()->frequencyInterval()->amountWithFullUnitsName(), next, state.statusString()}));
    }
}

}  // namespace lumivex
