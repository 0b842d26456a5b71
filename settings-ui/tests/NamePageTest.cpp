// The Name page's label colour well: it shows the break's colour, and its tool tip stays readable
// on the tool tip's own colours; the pie check box's words fit the smallest window. Comments of any
// length are held in pieces the editor lays out at once, and edited as the one text they are.
#include "core/widgets/ZarvoContainerViewController.h"
#include "settings-ui/BreakDetailController.h"
#include "settings-ui/NamePageController.h"
#include "settings-ui/tests/SettingsFixture.h"

#include "model/break/BreakBridge.h"
#include "model/break/BreakInfo.h"
#include "settings-ui/base/LongTextEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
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


// The longest paragraph the box holds: what the editor lays out again at each key.
qsizetype longestBlock(const QPlainTextEdit& box) {
    qsizetype longest = 0;
    for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next())
        longest = std::max<qsizetype>(longest, block.length());
    return longest;
}

QString words(qsizetype length) {
    QString text;
    while (text.size() < length) text += QStringLiteral("sit back and look around the room ");
    text.truncate(length);
    return text;
}

TEST(LongTextEdit, aTextOfAnyShapeIsHeldInPiecesAndReadBackAsItWas) {
    const QString emoji = QString::fromUtf8("\U0001F334");
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"empty", QString()},
        {"short lines", QStringLiteral("one\ntwo\n\nthree\n")},
        {"one long word", QString(5 * LongTextEdit::pieceLength + 7, QLatin1Char('x'))},
        {"long words", words(4 * LongTextEdit::pieceLength + 3)},
        {"long paragraphs between short ones", QStringLiteral("a\n") + words(3000) + QStringLiteral("\n\nb\n") + words(2500)},
        // A piece never ends between the two halves of a character.
        {"pairs across the pieces", QString(LongTextEdit::pieceLength - 1, QLatin1Char('y')) + emoji.repeated(800)},
        {"a piece's length exactly", QString(LongTextEdit::pieceLength, QLatin1Char('z'))},
    };
    for (const auto& c : cases) {
        LongTextEdit box;
        box.setText(c.text);
        EXPECT_EQ(box.text(), c.text) << c.what;
        EXPECT_LE(longestBlock(box), LongTextEdit::pieceLength + 1) << c.what;
        for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next())
            EXPECT_FALSE(block.text().endsWith(QChar(0xd83c))) << c.what << " half a character at a piece's end";
        EXPECT_FALSE(box.document()->isUndoAvailable()) << c.what;
    }
}

TEST(LongTextEdit, typingAndPastingAtAndAcrossPiecesEditTheOneText) {
    const QString text = QString(LongTextEdit::pieceLength, QLatin1Char('a')) + QString(LongTextEdit::pieceLength, QLatin1Char('b'));
    LongTextEdit box;
    box.resize(300, 90);
    box.show();
    box.setFocus();
    box.setText(text);
    ASSERT_EQ(box.document()->blockCount(), 2);
    const auto at = [&](int position) {
        QTextCursor cursor = box.textCursor();
        cursor.setPosition(position);
        box.setTextCursor(cursor);
    };
    const int secondPiece = box.document()->findBlockByNumber(1).position();
    QString expected = text;

    // Backspace at the start of a piece takes the character before it; Delete at a piece's end the
    // one after it.
    at(secondPiece);
    QTest::keyClick(&box, Qt::Key_Backspace);
    expected.remove(LongTextEdit::pieceLength - 1, 1);
    EXPECT_EQ(box.text(), expected);
    at(box.document()->findBlockByNumber(0).length() - 1);
    QTest::keyClick(&box, Qt::Key_Delete);
    expected.remove(LongTextEdit::pieceLength - 1, 1);
    EXPECT_EQ(box.text(), expected);

    // Return inside a piece that continues another is a line break of the text.
    at(box.document()->findBlockByNumber(1).position() + 10);
    QTest::keyClick(&box, Qt::Key_Return);
    QTest::keyClicks(&box, QStringLiteral("new"));
    expected.insert(LongTextEdit::pieceLength - 1 + 10, QStringLiteral("\nnew"));
    EXPECT_EQ(box.text(), expected);

    // A paste of lines and a long paragraph into the middle of a piece, then undone.
    const QString pasted = QStringLiteral("x\ny\n") + words(2500);
    const QString beforePaste = box.text();
    at(5);
    QApplication::clipboard()->setText(pasted);
    box.paste();
    EXPECT_EQ(box.text(), QString(beforePaste).insert(5, pasted));
    EXPECT_LE(longestBlock(box), 2 * LongTextEdit::pieceLength);
    box.undo();
    EXPECT_EQ(box.text(), beforePaste);
}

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

}  // namespace
}  // namespace lumivex
