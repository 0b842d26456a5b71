/*
 * Tests the text field helpers: prompt labels, reading a whole number from typed text, keeping a
 * field and a slider in step, and growing a window around a wrapped label. The first three run
 * tables on fresh widgets, while the last follows one window through a text that fits, one that
 * does not, and a repeated call. Geometry is compared in exact pixels, but the height of the
 * wrapped text is asked from the label because it depends on the font.
 */
#include "core/widgets/Autoresizing.h"
#include "core/widgets/TextFieldHelpers.h"
#include "WidgetPrinters.h"

#include <QSlider>

#include <gtest/gtest.h>

using namespace lumivex;

TEST(TextField, PromptLabelsAndValues) {
    struct Case {
        QString before, label, after;
    };
    // A colon is added only when the label has none at its end, so "Name:" and ":" stay single. An
    // empty or null label leaves the old text alone.
    const Case cases[] = {
        {"old", "Name", "Name:"},
        {"old", "Name:", "Name:"},
        {"old", "", "old"},
        {"old", QString(), "old"},
        {"old", ":", ":"},
    };
    for (const Case& c : cases) {
        // The helper takes fields and labels, so both go through the same rows.
        QLineEdit field(c.before);
        QLabel label(c.before);
        zarvo_setPromptLabel(&field, c.label);
        zarvo_setPromptLabel(&label, c.label);
        EXPECT_EQ(field.text(), c.after) << c.label.toStdString();
        EXPECT_EQ(label.text(), c.after) << c.label.toStdString();
    }

    QLineEdit field("x");
    EXPECT_TRUE(zarvo_containsSomething(&field));
    // A null string clears the field here, unlike a null prompt label, which changes nothing.
    zarvo_setFieldValue(&field, QString());
    EXPECT_EQ(field.text(), "");
    EXPECT_FALSE(zarvo_containsSomething(&field));
    zarvo_setFieldValue(&field, "5");
    EXPECT_EQ(field.text(), "5");
}

TEST(TextField, IntegerValueReadsTheLeadingNumber) {
    // Leading spaces and a sign are accepted, and reading stops at the first character that is no
    // digit: "12.9" gives 12. Without digits the result is 0, and a number too large for qint64 is
    // held at its maximum.
    const std::pair<QString, qint64> cases[] = {
        {"42", 42}, {"  7 min", 7}, {"-3", -3}, {"+8", 8}, {"12.9", 12}, {"abc", 0}, {"", 0},
        {"99999999999999999999", std::numeric_limits<qint64>::max()},
    };
    for (const auto& [text, value] : cases) {
        QLineEdit field(text);
        EXPECT_EQ(fieldIntegerValue(&field), value) << text.toStdString();
    }
}

TEST(TextField, FieldAndSliderStayInStep) {
    struct Case {
        const char* name;
        int minimum, maximum, sliderValue;
        QString typed;
        bool usingField;
        qint64 answer;
        int sliderAfter;
        QString fieldAfter;
    };
    // A typed value outside the range is refused, not clamped: "100" minutes would be 6000
    // seconds, above 3600, so the slider stays at 600 and the field is rewritten to "10". From
    // slider to field, 150 seconds become 150 / 60 = 2 minutes, yet the answer and the slider stay
    // 150. In the last row, multiplying by 60 would exceed qint64.
    const Case cases[] = {
        // Above 1000 the slider counts seconds and the field minutes.
        {"minutes typed in range", 60, 3600, 600, "5", true, 300, 300, "5"},
        {"minutes typed too large", 60, 3600, 600, "100", true, 600, 600, "10"},
        {"minutes typed too small", 60, 3600, 600, "0", true, 600, 600, "10"},
        {"minutes at the upper bound", 60, 3600, 600, "60", true, 3600, 3600, "60"},
        {"slider to field in minutes, truncating", 60, 3600, 150, "x", false, 150, 150, "2"},
        // Up to 1000 both count the same unit.
        {"plain typed in range", 0, 100, 10, "40", true, 40, 40, "40"},
        {"plain typed at the lower bound", 5, 100, 10, "5", true, 5, 5, "5"},
        {"plain typed out of range", 5, 100, 10, "101", true, 10, 10, "10"},
        {"plain text that is no number", 5, 100, 10, "abc", true, 10, 10, "10"},
        {"plain slider to field", 0, 1000, 999, "1", false, 999, 999, "999"},
        {"absurd minutes do not overflow", 60, 3600, 600, "999999999999999999", true, 600, 600, "10"},
    };
    for (const Case& c : cases) {
        QLineEdit field(c.typed);
        QSlider slider;
        // The range has to come first: a new slider ends at 99, and setValue(600) would be cut to
        // that.
        slider.setRange(c.minimum, c.maximum);
        slider.setValue(c.sliderValue);
        EXPECT_EQ(zarvo_syncronizeWithIntegerSlider(&field, &slider, c.usingField), c.answer) << c.name;
        EXPECT_EQ(slider.value(), c.sliderAfter) << c.name;
        EXPECT_EQ(field.text(), c.fieldAfter) << c.name;
    }
}

TEST(TextField, GrowingTheWindowToFitAWrappedLabel) {
    QWidget window;
    window.setGeometry(50, 60, 300, 200);
    auto* title = new QLabel("Title", &window);
    title->setGeometry(10, 10, 280, 20);
    auto* message = new QLabel(&window);
    message->setWordWrap(true);
    message->setGeometry(10, 40, 200, 20);
    auto* button = new QLabel("OK", &window);
    button->setGeometry(200, 160, 80, 30);
    setAutoresizingMask(button, FlexibleLeftMargin);

    message->setText("short");
    // The short text fits in 20 pixels, so the answer is false and the window stays as it was.
    EXPECT_FALSE(zarvo_resizeWindowVerticallyToFit(message));
    EXPECT_EQ(window.geometry(), QRect(50, 60, 300, 200));

    message->setText(QString("A longer message that wraps onto several lines of text. ").repeated(4));
    const int needed = message->heightForWidth(200);
    // If the text did not wrap past the old height, the checks below would prove nothing, so the
    // test stops here.
    ASSERT_GT(needed, 20);
    EXPECT_TRUE(zarvo_resizeWindowVerticallyToFit(message));
    // The window grows by just the height the label lacks. If the text needs 80, this is 60: the
    // window becomes 260 high and the button moves from y 160 to 220.
    const int grown = needed - 20;
    EXPECT_EQ(window.geometry(), QRect(50, 60, 300, 200 + grown));
    EXPECT_EQ(message->geometry(), QRect(10, 40, 200, needed));   // top edge kept, height fits
    EXPECT_EQ(title->geometry(), QRect(10, 10, 280, 20));         // above: stays at the top
    EXPECT_EQ(button->geometry(), QRect(200, 160 + grown, 80, 30)); // below: keeps its bottom distance
    EXPECT_EQ(autoresizingMask(button), quint32(FlexibleLeftMargin));  // masks are back
    EXPECT_EQ(autoresizingMask(message), 0u);
    EXPECT_FALSE(zarvo_resizeWindowVerticallyToFit(message));  // fits now
}
