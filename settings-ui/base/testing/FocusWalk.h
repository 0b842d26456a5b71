#pragma once
// Walks a window by Tab as a keyboard user does and looks at each stop on the way: with the
// keyboard, and again once Tab has moved on. A stop that looks the same both times does not show
// that it has the keyboard.

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QList>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QWidget>

#include <functional>

namespace lumivex::testkit {

struct FocusStop {
    QWidget* widget;
    // Looks the same with the keyboard as once the keyboard has moved on.
    bool blind;
};

// The class, object name and title of a stop, for a failure's message.
inline QString focusStopName(const QWidget* w) {
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) name += QLatin1Char(' ') + w->objectName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w); button && !button->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(button->text());
    return name;
}

// The stops Tab walks from `start` until it comes back round (or `presses` presses), `settle`
// run after each key (what the window does at once after a key: a field shows its selection).
inline QList<FocusStop> walkTabStops(QWidget* start, const std::function<void()>& settle, int presses = 400) {
    QList<FocusStop> stops;
    start->setFocus(Qt::TabFocusReason);
    settle();
    QImage focused;
    for (int press = 0; press < presses; ++press) {
        QWidget* now = QApplication::focusWidget();
        if (!now) break;
        if (stops.isEmpty() || stops.last().widget != now) {
            if (!stops.isEmpty()) stops.last().blind = stops.last().widget->grab().toImage() == focused;
            if (!stops.isEmpty() && now == stops.first().widget) break;
            stops << FocusStop{now, false};
            focused = now->grab().toImage();
        }
        QTest::keyClick(now, Qt::Key_Tab);
        settle();
    }
    return stops;
}

// The names of the stops that show no focus.
inline QStringList blindStops(const QList<FocusStop>& stops) {
    QStringList blind;
    for (const FocusStop& stop : stops)
        if (stop.blind) blind << focusStopName(stop.widget);
    return blind;
}

// The styles Qt draws with here: Fusion (what Qt picks without a platform theme, and what GTK
// desktops get) and Windows.
inline const char* const focusStyles[] = {"Fusion", "Windows"};

// Draws with a style for as long as it lives.
class StyleInUse {
public:
    explicit StyleInUse(const char* style) : before_(QApplication::style()->name()) {
        QApplication::setStyle(QStyleFactory::create(QLatin1String(style)));
    }
    ~StyleInUse() { QApplication::setStyle(QStyleFactory::create(before_)); }
    StyleInUse(const StyleInUse&) = delete;
    StyleInUse& operator=(const StyleInUse&) = delete;

private:
    QString before_;
};

}  // namespace lumivex::testkit
