/*
 * Lets another process operate the control panels over standard input and output. Bytes that
 * arrive wake a notifier in the Qt event loop; they are gathered into lines, and each complete
 * line is run at once and answered with one line, in order. Listing and clicking both take their
 * panels from the same sorted list, so an index read from a listing fits a later click only while
 * no panel has opened, closed or moved in between.
 */
#include "breakhelper/testing/PanelDriver.h"

#include "breakhelper/windows/ControlPanelView.h"
#include "breakhelper/windows/WidgetWindowCoordinator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QScreen>
#include <QSocketNotifier>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace lumivex {
namespace {

// The panels in the order of their screens (left to right, then top to bottom).
QList<ControlPanelWindow*> panels() {
    QList<ControlPanelWindow*> result;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* panel = dynamic_cast<ControlPanelWindow*>(w); panel && !panel->isClosed()) result << panel;
    // Qt promises no order for top-level widgets, so the index comes from this sort: x decides and
    // y only breaks ties, so a panel at (0, 900) comes before one at (1920, 0).
    std::sort(result.begin(), result.end(), [](const QWidget* a, const QWidget* b) {
        return std::pair(a->x(), a->y()) < std::pair(b->x(), b->y());
    });
    return result;
}

// A point of the panel's card that no button covers, where a press lands on the card itself (the
// place the user drags the panel by); in global coordinates.
QPoint backgroundOf(ControlPanelWindow* panel) {
    ControlPanelView* view = panel->view();
    // Inset by the corner radius on each side, so that no probed point falls outside the rounded
    // corners.
    const QRect card = ControlPanelView::cardRect(view->size()).toRect().adjusted(
        ControlPanelView::cornerRadius, ControlPanelView::cornerRadius, -ControlPanelView::cornerRadius,
        -ControlPanelView::cornerRadius);
    for (int y = card.top(); y <= card.bottom(); y += 3)
        for (int x = card.left(); x <= card.right(); x += 3) {
            QWidget* under = view->childAt(QPoint(x, y));
            bool onButton = false;
            // childAt gives the deepest child, which may sit inside a button, so its parents are
            // checked up to the view. With no child there, the loop is skipped and the point is
            // taken.
            for (QWidget* w = under; w && w != view; w = w->parentWidget())
                if (qobject_cast<QAbstractButton*>(w) || w->inherits("QScrollBar")) onButton = true;
            if (!onButton) return view->mapToGlobal(QPoint(x, y));
        }
    // Reached when every probed point is covered, or when the inset card is empty and nothing was
    // probed.
    return view->mapToGlobal(card.topLeft());
}

QJsonArray describePanels() {
    QJsonArray list;
    for (ControlPanelWindow* panel : panels()) {
        QJsonArray buttons;
        for (QAbstractButton* button : panel->findChildren<QAbstractButton*>()) {
            // Visibility relative to the panel: a hidden panel still lists the buttons it would
            // show.
            if (!button->isVisibleTo(panel)) continue;
            const QPoint at = button->mapToGlobal(QPoint(0, 0));
            // Also where in its panel: the same wherever the window manager has the panel now.
            const QPoint inPanel = button->mapTo(panel, QPoint(0, 0));
            buttons.append(QJsonObject{{QStringLiteral("text"), button->text()},
                                       {QStringLiteral("enabled"), button->isEnabled()},
                                       {QStringLiteral("focused"), button->hasFocus()},
                                       {QStringLiteral("x"), at.x()}, {QStringLiteral("y"), at.y()},
                                       {QStringLiteral("panelX"), inPanel.x()}, {QStringLiteral("panelY"), inPanel.y()},
                                       {QStringLiteral("width"), button->width()},
                                       {QStringLiteral("height"), button->height()}});
        }
        const QRect g = panel->geometry();
        // The window id goes out as text because a JSON number read as a double can't hold every
        // 64-bit value.
        list.append(QJsonObject{{QStringLiteral("screen"), panel->screen ? panel->screen->name : QString()},
                                {QStringLiteral("x"), g.x()}, {QStringLiteral("y"), g.y()},
                                {QStringLiteral("width"), g.width()}, {QStringLiteral("height"), g.height()},
                                {QStringLiteral("visible"), panel->isVisible()},
                                {QStringLiteral("alpha"), panel->alpha()},
                                {QStringLiteral("window"), QString::number(panel->winId())},
                                {QStringLiteral("active"), panel->isActiveWindow()},
                                {QStringLiteral("backgroundX"), backgroundOf(panel).x()},
                                {QStringLiteral("backgroundY"), backgroundOf(panel).y()},
                                {QStringLiteral("buttons"), buttons}});
    }
    return list;
}

QString click(int index, const QString& text) {
    const auto all = panels();
    if (index < 0 || index >= all.size()) return QStringLiteral("no such panel");
    for (QAbstractButton* button : all[index]->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(all[index]) || !button->isEnabled()) continue;
        // "Skip" matches "Skip" and "X Skip" but not "NoSkip"; the first match wins.
        if (button->text() != text && !button->text().endsWith(QLatin1Char(' ') + text)) continue;
        // The press and release are delivered before this returns, so the button's handlers have
        // run by the time the answer is written.
        QTest::mouseClick(button, Qt::LeftButton);
        return QStringLiteral("clicked");
    }
    return QStringLiteral("no such button");
}

// A key typed where the keyboard is: the focused widget of the active window.
QString type(const QString& name) {
    static const QMap<QString, Qt::Key> keys{{QStringLiteral("Tab"), Qt::Key_Tab},
                                            {QStringLiteral("Space"), Qt::Key_Space},
                                            {QStringLiteral("Return"), Qt::Key_Return}};
    if (!keys.contains(name)) return QStringLiteral("no such key");
    QWidget* target = QApplication::focusWidget();
    if (!target) return QStringLiteral("no focus");
    QTest::keyClick(target, keys.value(name));
    return QStringLiteral("typed");
}

void answer(const QByteArray& line) {
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    // Standard output into a pipe is buffered in blocks; unflushed, the answer could stay here
    // while the reader waits for it.
    std::fflush(stdout);
}

}  // namespace

PanelDriver::PanelDriver(QObject* parent)
    : QObject(parent), input_(new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this)) {
    connect(input_, &QSocketNotifier::activated, this, &PanelDriver::readCommand);
}

void PanelDriver::readCommand() {
    char buffer[4096];
    // One read per activation: a second could block the event loop, and bytes left over activate
    // the notifier again.
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        // At end of input the descriptor stays readable, so an enabled notifier would fire without
        // end.
        input_->setEnabled(false);
        return;
    }
    // Kept between calls because a read can end mid-command: "pan" and then "els\n" run as one
    // "panels".
    static QByteArray pending;
    pending.append(buffer, n);
    qsizetype end;
    while ((end = pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(pending.left(end)).trimmed();
        // Removed before the command runs, so a nested call can't run it twice.
        pending.remove(0, end + 1);
        if (line == QLatin1String("panels")) {
            answer(QJsonDocument(describePanels()).toJson(QJsonDocument::Compact));
        } else if (line.startsWith(QLatin1String("click "))) {
            // "click 1 Skip break" gives index 1 and the text "Skip break"; only the first space
            // separates.
            const QString rest = line.mid(6);
            const qsizetype space = rest.indexOf(QLatin1Char(' '));
            answer(click(rest.left(space).toInt(), rest.mid(space + 1)).toUtf8());
        } else if (line.startsWith(QLatin1String("key "))) {
            answer(type(line.mid(4)).toUtf8());
        } else {
            // Empty lines land here too, so answers stay in step with the lines sent.
            answer("unknown command");
        }
    }
}

}  // namespace lumivex
