// The Name page's label colour well: it shows the break's colour, and its tool tip stays readable
// on the tool tip's own colours; the pie check box's words fit the smallest window. Comments of any
// length are held in pieces the editor lays out at once, and edited, copied and cut as the one text
// they are.
#include "core/widgets/ZarvoContainerViewController.h"
#include "settings-ui/BreakDetailController.h"
#include "settings-ui/NamePageController.h"
#include "settings-ui/tests/SettingsFixture.h"

#include "model/break/BreakBridge.h"
#include "model/break/BreakInfo.h"
#include "settings-ui/base/LongTextEdit.h"
#include "settings-ui/base/testing/LongTextSamples.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QHelpEvent>
#include <QTest>
#include <QTextBlock>
#include <QToolTip>

namespace lumivex {
namespace {

using testkit::SettingsFixture;

// The break selected in the sidebar and its Name page shown in the opened window; null if it is not.
NamePageController* namePageOf(SettingsFixture& f, BreakBridge& b) {
    f.sidebar().handleRowAction(QStringLiteral("select"), b.info()->identifier(), nullptr);
    f.settle();
    auto* pane = qobject_cast<BreakDetailController*>(f.open().detailContainer()->currentViewController());
    return pane ? qobject_cast<NamePageController*>(pane->pageController()) : nullptr;
}

QWidget* namePageShownToolTip() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible()) return widget;
    return nullptr;
}

TEST(NamePage, theLabelColourWellShowsItsColourAndATooltipInTheTooltipsOwnColours) {
    SettingsFixture f({QStringLiteral("A")});
    f.defaults->setObject(QStringLiteral("breakNamePage"), BreakDetailController::breakPageKey);
    auto b = f.bridge(QStringLiteral("A"));
    NamePageController* page = namePageOf(f, *b);
    ASSERT_NE(page, nullptr);
    const QColor red(220, 20, 60);
    page->labelColorChanged(red);
    QToolButton* well = page->labelColorWell();
    ASSERT_FALSE(well->toolTip().isEmpty());

    // The well's face is the colour.
    const QImage face = well->grab().toImage();
    EXPECT_EQ(face.pixelColor(face.width() / 2, face.height() / 2).name().toStdString(), red.name().toStdString());

    QHelpEvent help(QEvent::ToolTip, QPoint(well->width() / 2, well->height() / 2),
                    well->mapToGlobal(QPoint(well->width() / 2, well->height() / 2)));
    QApplication::sendEvent(well, &help);
    QApplication::processEvents();
    QWidget* tip = namePageShownToolTip();
    ASSERT_NE(tip, nullptr);
    const QImage shown = tip->grab().toImage();
    // Inside the frame, before the text starts.
    const std::string background = shown.pixelColor(2, shown.height() / 2).name().toStdString();
    EXPECT_NE(background, red.name().toStdString());
    EXPECT_EQ(background, QToolTip::palette().color(QPalette::ToolTipBase).name().toStdString());
    QToolTip::hideText();

    // The pie check box says what the pie shows, whole, at the window's smallest size.
    auto& window = f.open();
    window.resize(window.minimumSizeHint().expandedTo(window.minimumSize()));
    f.settle();
    QCheckBox* pie = page->labelShowPieCheck();
    EXPECT_GE(pie->width(), pie->sizeHint().width()) << pie->text().toStdString();
    EXPECT_LE(pie->mapTo(page->view(), QPoint(pie->width(), 0)).x(), page->view()->width());
}


using testkit::longestBlock;
using testkit::words;

// A comment of a size no one types, as another program or an older version may have stored it, is
// held in pieces on the Name page (laid out whole at every key, one paragraph of it stalled the
// program for seconds), and each key typed reaches the break.
TEST(NamePage, aLongCommentOpensInPiecesAndTakesEachKey) {
    SettingsFixture f({QStringLiteral("A")});
    f.defaults->setObject(QStringLiteral("breakNamePage"), BreakDetailController::breakPageKey);
    auto b = f.bridge(QStringLiteral("A"));
    const QString stored = words(100 * 1024);
    b->info()->setComments(stored);
    NamePageController* page = namePageOf(f, *b);
    ASSERT_NE(page, nullptr);
    QPlainTextEdit* box = page->commentsTextView();
    EXPECT_LE(longestBlock(*box), LongTextEdit::pieceLength + 1);
    EXPECT_EQ(b->info()->comments(), stored) << "opening writes nothing";
    box->setFocus();
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, QStringLiteral("Stretch"));
    EXPECT_EQ(b->info()->comments(), stored + QStringLiteral("Stretch"));
}

// The user's way with a comment longer than a piece and with line breaks of each kind: what Ctrl+A,
// Ctrl+C copies is the stored comment; a key typed, a cut and a paste give the break the comment
// with its line breaks as they were.
TEST(NamePage, aCommentCopiedCutAndTypedIntoKeepsItsTextAndItsLineBreaks) {
    SettingsFixture f({QStringLiteral("A")});
    f.defaults->setObject(QStringLiteral("breakNamePage"), BreakDetailController::breakPageKey);
    auto b = f.bridge(QStringLiteral("A"));
    const QString stored = words(1200) + QStringLiteral("\r\n") + words(1313) + QStringLiteral("\u2028end\u2029");
    b->info()->setComments(stored);
    NamePageController* page = namePageOf(f, *b);
    ASSERT_NE(page, nullptr);
    QPlainTextEdit* box = page->commentsTextView();
    box->setFocus();
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), stored);

    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(box, QStringLiteral("!"));
    const QString typed = stored + QStringLiteral("!");
    EXPECT_EQ(b->info()->comments(), typed);

    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(b->info()->comments(), QString());
    EXPECT_EQ(clipboard->text(), typed);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(b->info()->comments(), typed);
}

// A name pasted with control characters keeps none: line breaks (of every kind) and tabs become
// spaces, the rest goes. One past the limit is cut there, and the page says so until the next
// edit of the name.
TEST(NamePage, aPastedNameKeepsNoControlCharactersAndACutOneSaysSo) {
    SettingsFixture f({QStringLiteral("A")});
    f.defaults->setObject(QStringLiteral("breakNamePage"), BreakDetailController::breakPageKey);
    auto b = f.bridge(QStringLiteral("A"));
    NamePageController* page = namePageOf(f, *b);
    ASSERT_NE(page, nullptr);
    QLineEdit* field = page->nameField();
    const struct {
        const char* what;
        QString pasted;
        QString name;
    } cases[] = {
        {"line breaks", QStringLiteral("Eye\nbreak\r\nnow\rplease\u2028or\u2029later"),
         QStringLiteral("Eye break now please or later")},
        {"a tab", QStringLiteral("Eye\tbreak"), QStringLiteral("Eye break")},
        {"NUL and U+0001", QStringLiteral("Eye") + QChar(0) + QChar(1) + QStringLiteral(" break") + QChar(0x7F),
         QStringLiteral("Eye break")},
        {"plain", QStringLiteral("Eye break"), QStringLiteral("Eye break")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        field->setFocus();
        field->selectAll();
        QGuiApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(field->text(), c.name);
        EXPECT_EQ(b->info()->name(), c.name);
        EXPECT_FALSE(page->nameNote()->isVisibleTo(page->view()));
    }
    // Two mebibytes, an emoji at the limit: cut before it, and said.
    const QString emoji = QString::fromUtf8("\U0001F334");
    const QString huge = QString(NamePageController::nameLimit - 1, QLatin1Char('x')) + emoji + QString(2 << 20, QLatin1Char('y'));
    field->selectAll();
    QGuiApplication::clipboard()->setText(huge);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(b->info()->name(), QString(NamePageController::nameLimit - 1, QLatin1Char('x')));
    EXPECT_TRUE(page->nameNote()->isVisibleTo(page->view()));
    EXPECT_TRUE(page->nameNote()->text().contains(QStringLiteral("32767"))) << page->nameNote()->text().toStdString();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Rest"));
    EXPECT_EQ(b->info()->name(), QStringLiteral("Rest"));
    EXPECT_FALSE(page->nameNote()->isVisibleTo(page->view()));
}

}  // namespace
}  // namespace lumivex
