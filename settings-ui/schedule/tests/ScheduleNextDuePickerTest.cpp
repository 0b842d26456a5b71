#include "settings-ui/schedule/ScheduleNativePickers.h"

#include <QApplication>
#include <QDateTime>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>

using namespace lumivex;

namespace {

// The keyboard goes to another control.
void leave(QWidget& field) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&field, &out);
}

Date at(const char* iso) { return Date::fromQDateTime(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate)); }

}  // namespace

// The picker shows and takes the wall clock of the system zone, also where it is another day than in UTC.
TEST(ScheduleNextDuePicker, ShowsAndTakesTheSystemZonesWallClock) {
    const std::optional<QByteArray> previous = qEnvironmentVariableIsSet("TZ") ? std::optional(qgetenv("TZ")) : std::nullopt;
    const struct {
        const char* zone;
        const char* due;
        QDate day;
        QTime time;
        QTime edited;
        const char* stored;
    } cases[] = {
        {"Asia/Tokyo", "2026-03-10T01:00:00Z", QDate(2026, 3, 10), QTime(10, 0), QTime(11, 30), "2026-03-10T02:30:00Z"},
        {"America/New_York", "2026-07-01T02:00:00Z", QDate(2026, 6, 30), QTime(22, 0), QTime(23, 15), "2026-07-01T03:15:00Z"},
    };
    for (const auto& c : cases) {
        qputenv("TZ", c.zone);
        Date stored = at(c.due);
        ScheduleNextDuePicker picker(Binding<Date>{[&] { return stored; }, [&](Date d) { stored = d; }});
        picker.showValue();
        EXPECT_EQ(picker.dateTime().date(), c.day) << c.zone;
        EXPECT_EQ(picker.dateTime().time(), c.time) << c.zone;
        EXPECT_EQ(stored, at(c.due)) << c.zone << ": showing changes nothing";
        picker.setDateTime(QDateTime(c.day, c.edited, QTimeZone::utc()));
        QTest::keyClick(&picker, Qt::Key_Return);
        EXPECT_EQ(stored, at(c.stored)) << c.zone;
    }
    if (previous) qputenv("TZ", *previous);
    else qunsetenv("TZ");
}

// A date typed over the whole field after Select All, in the form the field shows, is the date
// stored, once, when the field is left; the refreshes meanwhile leave the typing alone, and the
// field's own undo takes the typing back.
TEST(ScheduleNextDuePicker, TypedDateIsTakenOnceWhenTypedOut) {
    const std::optional<QByteArray> previous = qEnvironmentVariableIsSet("TZ") ? std::optional(qgetenv("TZ")) : std::nullopt;
    qputenv("TZ", "UTC");
    const QLocale locale = QLocale();
    QLocale::setDefault(QLocale::c());
    const struct {
        const char* typed;
        bool byReturn;  // else by leaving the field
        const char* stored;
    } cases[] = {
        {"18 Dec 2026 09:01:00", true, "2026-12-18T09:01:00Z"},
        {"18 Dec 2026 09:01:00", false, "2026-12-18T09:01:00Z"},
        // Sections typed short end at their separators.
        {"7 Jan 2027 3:4:5", true, "2027-01-07T03:04:05Z"},
        {"1 Feb 2026 9:30:00", false, "2026-02-01T09:30:00Z"},
    };
    for (const auto& c : cases) {
        Date stored = at("2025-03-01T10:00:00Z");
        int sets = 0;
        ScheduleNextDuePicker picker(Binding<Date>{[&] { return stored; }, [&](Date d) { stored = d; ++sets; }});
        picker.showValue();
        ASSERT_EQ(picker.text(), QStringLiteral("1 Mar 2025 10:00:00"));
        QTest::keyClick(&picker, Qt::Key_A, Qt::ControlModifier);
        for (const QChar key : QString::fromLatin1(c.typed)) {
            // A keyboard types ":" with Shift held.
            if (key == u':') QTest::keyPress(&picker, Qt::Key_Shift);
            QTest::keyClicks(&picker, QString(key));
            if (key == u':') QTest::keyRelease(&picker, Qt::Key_Shift);
            picker.showValue();
        }
        EXPECT_EQ(sets, 0) << c.typed << ": nothing is stored while it is typed";
        EXPECT_EQ(stored, at("2025-03-01T10:00:00Z")) << c.typed;
        if (c.byReturn) QTest::keyClick(&picker, Qt::Key_Return);
        else leave(picker);
        EXPECT_EQ(stored, at(c.stored)) << c.typed << " shown as " << picker.text().toStdString();
        EXPECT_EQ(sets, 1) << c.typed;
    }

    // Ctrl+Z takes the typing back; leaving the field then changes nothing.
    Date stored = at("2025-03-01T10:00:00Z");
    int sets = 0;
    ScheduleNextDuePicker picker(Binding<Date>{[&] { return stored; }, [&](Date d) { stored = d; ++sets; }});
    picker.showValue();
    QTest::keyClick(&picker, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&picker, QStringLiteral("18 Dec"));
    EXPECT_EQ(picker.text(), QStringLiteral("18 Dec 2025 10:00:00"));
    QTest::keyClick(&picker, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&picker, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(picker.text(), QStringLiteral("1 Mar 2025 10:00:00"));
    leave(picker);
    EXPECT_EQ(sets, 0);
    EXPECT_EQ(stored, at("2025-03-01T10:00:00Z"));

    QLocale::setDefault(locale);
    if (previous) qputenv("TZ", *previous);
    else qunsetenv("TZ");
}
