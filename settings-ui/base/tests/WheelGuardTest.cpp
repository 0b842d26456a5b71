// The wheel over a scrolled page: a pop-up, slider or number field without focus lets the page
// scroll; once it has focus it takes the wheel. Controls made after the guard are guarded too.
#include "settings-ui/base/WheelGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

namespace lumivex::wheel_guard_test {

void wheelOver(QWidget* widget) {
    const QPointF centre = QRectF(widget->rect()).center();
    QWheelEvent event(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // As from the window system (sendEvent() would make it the program's own): Qt hands on only
    // such a wheel that is not taken.
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(widget, &event);
}

TEST(WheelGuard, theWheelScrollsThePageUntilAControlHasFocus) {
    QScrollArea page;
    page.resize(300, 200);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->addSpacing(400);
    page.setWidget(content);
    page.setWidgetResizable(true);
    WheelGuard::install(&page);
    // Made after the guard, as rows and options are.
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
    combo->setCurrentIndex(1);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setValue(50);
    auto* spin = new QSpinBox;
    spin->setValue(50);
    column->insertWidget(0, combo);
    column->insertWidget(1, slider);
    column->insertWidget(2, spin);
    page.show();
    QApplication::processEvents();
    struct Case {
        QWidget* control;
        std::function<int()> value;
    };
    const Case cases[] = {{combo, [&] { return combo->currentIndex(); }},
                          {slider, [&] { return slider->value(); }},
                          {spin, [&] { return spin->value(); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control->metaObject()->className());
        EXPECT_EQ(c.control->focusPolicy(), Qt::StrongFocus) << "the wheel gives no focus";
        page.verticalScrollBar()->setValue(0);
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
        const int before = c.value();
        wheelOver(c.control);
        EXPECT_EQ(c.value(), before);
        EXPECT_GT(page.verticalScrollBar()->value(), 0) << "the page did not scroll";
        page.activateWindow();
        c.control->setFocus();
        ASSERT_TRUE(c.control->hasFocus());
        const int scrolled = page.verticalScrollBar()->value();
        wheelOver(c.control);
        EXPECT_NE(c.value(), before) << "a control with focus takes the wheel";
        EXPECT_EQ(page.verticalScrollBar()->value(), scrolled);
        c.control->clearFocus();
    }
    EXPECT_FALSE(WheelGuard::changesByWheel(page.verticalScrollBar()));

}

}  // namespace lumivex::wheel_guard_test
