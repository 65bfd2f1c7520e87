/*
 * Checks the modal message box both as a MsgBox object and through g_user.msgbox: title, buttons,
 * result codes, dragging and opening position. exec() and msgbox() return once the box has closed,
 * so the tests queue their answers with ModalBoxHelper::answerNext() before the blocking call,
 * then call wait() and read what the helper recorded. Layout and dragging are tested on a box that
 * is merely shown, through child widgets found by object name. The placement tests derive their
 * rectangles from the primary screen's available area, so they hold for different resolutions.
 */
#include "ModalBoxHelper.h"
#include "MsgBox.h"
#include "User.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

class TestMsgBox : public QObject
{
    Q_OBJECT

private slots:
    void titleStrip_data();
    void titleStrip();
    void buttonLayout_data();
    void buttonLayout();
    void answers_data();
    void answers();
    void draggingTheStripMovesTheBox();
    void msgboxPassesKindAndResult_data();
    void msgboxPassesKindAndResult();
    void msgboxButtonTexts_data();
    void msgboxButtonTexts();
    void boxesInSequence();
    void boxOpensOverItsWindow_data();
    void boxOpensOverItsWindow();
    void boxOverTheDialogInFront();
};

void TestMsgBox::titleStrip_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("strip");

    // An empty title changes the strip only: the label falls back to 提示 while windowTitle() stays
    // empty.
    QTest::newRow("empty title") << QString() << QStringLiteral("提示");
    QTest::newRow("given title") << QStringLiteral("删除域名") << QStringLiteral("删除域名");
}

void TestMsgBox::titleStrip()
{
    QFETCH(QString, title);
    QFETCH(QString, strip);

    MsgBox box(nullptr, title, QStringLiteral("内容<br/>第二行"), 2);
    QCOMPARE(box.findChild<QLabel *>("label_title")->text(), strip);
    QCOMPARE(box.windowTitle(), title);
    QCOMPARE(box.findChild<QLabel *>("label")->text(), QStringLiteral("内容<br/>第二行"));
    QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);
}

void TestMsgBox::buttonLayout_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("cancelShown");
    QTest::addColumn<QRect>("okGeometry");

    // In a box 360 wide, a lone OK button 136 wide starts at (360 - 136) / 2 = 112. Beside Cancel
    // it moves to x = 34 and ends at 169, left of the middle.
    QTest::newRow("kind 1: OK alone, centred") << 1 << false << QRect(112, 194, 136, 36);
    QTest::newRow("kind 2: OK and Cancel") << 2 << true << QRect(34, 194, 136, 36);
    QTest::newRow("other kinds: OK and Cancel") << 0 << true << QRect(34, 194, 136, 36);
}

void TestMsgBox::buttonLayout()
{
    QFETCH(int, kind);
    QFETCH(bool, cancelShown);
    QFETCH(QRect, okGeometry);

    MsgBox box(nullptr, QString(), QStringLiteral("x"), kind);
    box.show();
    // A child widget counts as visible only once its window is shown; before that, isVisible()
    // would be false for Cancel whatever the kind.
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto *ok = box.findChild<QPushButton *>("pushButton_default");
    auto *cancel = box.findChild<QPushButton *>("pushButton_2");
    QCOMPARE(ok->geometry(), okGeometry);
    QCOMPARE(cancel->isVisible(), cancelShown);
    QCOMPARE(ok->text(), QStringLiteral("确定"));
    QCOMPARE(cancel->text(), QStringLiteral("取消"));
    QCOMPARE(box.size(), QSize(360, 240));
    QVERIFY(ok->isDefault());
    // focusWidget() names the box's own focus child and, unlike hasFocus(), doesn't need the box
    // to be the active window.
    QCOMPARE(box.focusWidget(), static_cast<QWidget *>(ok));
}

void TestMsgBox::answers_data()
{
    QTest::addColumn<int>("kind");
    // The enum values travel as plain int, which needs no meta-type declaration; answers() casts
    // them back.
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("result");

    QTest::newRow("OK") << 2 << int(ModalBoxHelper::Ok) << 1;
    QTest::newRow("Cancel") << 2 << int(ModalBoxHelper::Cancel) << 0;
    QTest::newRow("close button") << 2 << int(ModalBoxHelper::CloseButton) << 0;
    QTest::newRow("Enter, two buttons") << 2 << int(ModalBoxHelper::Enter) << 1;
    QTest::newRow("Enter, one button") << 1 << int(ModalBoxHelper::Enter) << 1;
    QTest::newRow("Escape, two buttons") << 2 << int(ModalBoxHelper::Escape) << 0;
    // Escape gives 0 even when OK is the only button, so a caller can't read 0 as proof that
    // Cancel was offered.
    QTest::newRow("Escape, one button") << 1 << int(ModalBoxHelper::Escape) << 0;
    QTest::newRow("OK, one button") << 1 << int(ModalBoxHelper::Ok) << 1;
}

void TestMsgBox::answers()
{
    QFETCH(int, kind);
    QFETCH(int, answer);
    QFETCH(int, result);

    ModalBoxHelper helper;
    // The answer has to be queued first: exec() runs its own event loop and doesn't return before
    // the box is closed.
    helper.answerNext(ModalBoxHelper::Answer(answer));
    MsgBox box(nullptr, QStringLiteral("问题"), QStringLiteral("确定吗？"), kind);
    QCOMPARE(box.exec(), result);
    QVERIFY(helper.wait());
    QCOMPARE(helper.text(), QStringLiteral("确定吗？"));
    // The box has closed by now, so this is the visibility recorded while it was open.
    QCOMPARE(helper.cancelVisible(), kind != 1);
}

void TestMsgBox::draggingTheStripMovesTheBox()
{
    MsgBox box(nullptr, QString(), QStringLiteral("拖动"), 1);
    box.move(200, 150);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The start is read back because the window system may not place the box at exactly (200,
    // 150); only the displacement is compared.
    const QPoint start = box.pos();
    auto *strip = box.findChild<QWidget *>("widget");
    QVERIFY(strip);

    const QPoint grab(60, 20);
    QTest::mousePress(strip, Qt::LeftButton, Qt::NoModifier, grab);
    const QPoint delta(45, -30);
    const QPoint target = grab + delta;
    // The move is built by hand so that it reports the left button as held. Its target is (60, 20)
    // + (45, -30) = (105, -10), above the strip, yet it is sent to the strip as during a real
    // drag.
    QMouseEvent move(QEvent::MouseMove, target, strip->mapToGlobal(target), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(strip, &move);
    QTest::mouseRelease(strip, Qt::LeftButton, Qt::NoModifier, target);

    // Moving a window can take effect with a delay, so the position is polled.
    QTRY_COMPARE(box.pos(), start + delta);
    // The strip has to travel with the box, not inside it.
    QCOMPARE(strip->pos(), QPoint(0, 0));
}

void TestMsgBox::msgboxPassesKindAndResult_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("result");

    QTest::newRow("notice, OK") << 1 << int(ModalBoxHelper::Ok) << 1;
    QTest::newRow("question, OK") << 2 << int(ModalBoxHelper::Ok) << 1;
    QTest::newRow("question, Cancel") << 2 << int(ModalBoxHelper::Cancel) << 0;
    QTest::newRow("notice, Escape") << 1 << int(ModalBoxHelper::Escape) << 0;
}

void TestMsgBox::msgboxPassesKindAndResult()
{
    QFETCH(int, kind);
    QFETCH(int, answer);
    QFETCH(int, result);

    ModalBoxHelper helper;
    helper.answerNext(ModalBoxHelper::Answer(answer));
    QCOMPARE(g_user.msgbox(QStringLiteral("example.com<br/>确定暂停该域名吗？"), QString(), kind), result);
    QVERIFY(helper.wait());
    QCOMPARE(helper.title(), QStringLiteral("提示"));
    QCOMPARE(helper.windowTitle(), QString());
    QCOMPARE(helper.text(), QStringLiteral("example.com<br/>确定暂停该域名吗？"));
    QVERIFY(helper.okVisible());
    QCOMPARE(helper.cancelVisible(), kind == 2);
    // The position of OK shows that the kind reached the layout: 112 when alone, 34 beside Cancel.
    QCOMPARE(helper.current().okPos.x(), kind == 1 ? 112 : 34);
}

void TestMsgBox::msgboxButtonTexts_data()
{
    QTest::addColumn<QString>("okText");
    QTest::addColumn<QString>("cancelText");
    QTest::addColumn<QString>("shownOk");
    QTest::addColumn<QString>("shownCancel");

    QTest::newRow("defaults") << QString() << QString() << QStringLiteral("确定") << QStringLiteral("取消");
    QTest::newRow("both replaced") << QStringLiteral("立即更新") << QStringLiteral("以后再说")
                                   << QStringLiteral("立即更新") << QStringLiteral("以后再说");
    // A cancel text takes effect only together with an OK text; with an empty okText both buttons
    // keep their defaults.
    QTest::newRow("cancel alone is ignored")
        << QString() << QStringLiteral("以后再说") << QStringLiteral("确定") << QStringLiteral("取消");
}

void TestMsgBox::msgboxButtonTexts()
{
    QFETCH(QString, okText);
    QFETCH(QString, cancelText);
    QFETCH(QString, shownOk);
    QFETCH(QString, shownCancel);

    ModalBoxHelper helper;
    helper.answerNext(ModalBoxHelper::Cancel);
    QCOMPARE(g_user.msgbox(QStringLiteral("有新版本"), QStringLiteral("更新"), 2, okText, cancelText), 0);
    QVERIFY(helper.wait());
    QCOMPARE(helper.current().okText, shownOk);
    QCOMPARE(helper.current().cancelText, shownCancel);
    QCOMPARE(helper.title(), QStringLiteral("更新"));
}

void TestMsgBox::boxesInSequence()
{
    ModalBoxHelper helper;
    // Answers are used up in the order they were queued, one per box. The third box finds none
    // left and must still be closed, with result 0, or the run would hang.
    helper.answerNext(ModalBoxHelper::Ok);
    helper.answerNext(ModalBoxHelper::Cancel);
    QList<int> results;
    // One action that asks two questions and then shows a notice nobody
    // prepared an answer for.
    QTimer::singleShot(0, [&results] {
        results << g_user.msgbox(QStringLiteral("第一个"), QString(), 2);
        results << g_user.msgbox(QStringLiteral("第二个"), QString(), 2);
        results << g_user.msgbox(QStringLiteral("意外"), QString(), 1);
    });

    // The timer fires once wait() runs the event loop. Each further wait() moves the helper on to
    // the next box, in the order they opened.
    QVERIFY(helper.wait());
    QCOMPARE(helper.text(), QStringLiteral("第一个"));
    QVERIFY(helper.wait());
    QCOMPARE(helper.text(), QStringLiteral("第二个"));
    QVERIFY(helper.wait());
    QCOMPARE(helper.text(), QStringLiteral("意外"));
    QVERIFY(!helper.current().expected);
    // Polled, because the helper may have seen the third box before the last msgbox() call has
    // returned and stored its result.
    QTRY_COMPARE(results, QList<int>({ 1, 0, 0 }));
    QCOMPARE(helper.count(), 3);
    // No fourth box may open, so this wait has to time out.
    QVERIFY(!helper.wait(200));
}

void TestMsgBox::boxOpensOverItsWindow_data()
{
    QTest::addColumn<QRect>("window"); // inside the screen's available area
    QTest::addColumn<QPoint>("boxAt"); // invalid: centred over the window
    QTest::addColumn<bool>("active");

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The box is 360 x 240.
    QTest::newRow("window at the top left")
        << QRect(area.topLeft(), QSize(500, 400)) << QPoint(-1, -1) << true;
    QTest::newRow("window off the middle")
        << QRect(area.topLeft() + QPoint(120, 60), QSize(420, 300)) << QPoint(-1, -1) << true;
    QTest::newRow("window smaller than the box")
        << QRect(area.topLeft() + QPoint(200, 200), QSize(200, 120)) << QPoint(-1, -1) << true;
    QTest::newRow("not active: the only window still owns it")
        << QRect(area.topLeft() + QPoint(40, 30), QSize(500, 400)) << QPoint(-1, -1) << false;
    // Centred over a window in the bottom-right corner, the box would leave the
    // screen: it stays inside, at the corner.
    QTest::newRow("kept on the screen") << QRect(area.bottomRight() - QPoint(299, 199), QSize(300, 200))
                                        << area.bottomRight() - QPoint(359, 239) << true;
}

void TestMsgBox::boxOpensOverItsWindow()
{
    QFETCH(QRect, window);
    QFETCH(QPoint, boxAt);
    QFETCH(bool, active);

    QWidget owner(nullptr, Qt::FramelessWindowHint);
    owner.setGeometry(window);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    if (active) {
        owner.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&owner));
    } else {
        // With no active window, msgbox() can't find the owner that way, yet the box must still be
        // centred over it.
        QApplication::setActiveWindow(nullptr);
        QVERIFY(!QApplication::activeWindow());
    }
    // The expected positions are worked out from this rectangle, so the check stops the test if
    // the window was placed elsewhere.
    QCOMPARE(owner.frameGeometry(), window);

    ModalBoxHelper helper;
    helper.answerNext(ModalBoxHelper::Ok);
    QCOMPARE(g_user.msgbox(QStringLiteral("example.com<br/>确定暂停该域名吗？"), QString(), 2), 1);
    QVERIFY(helper.wait());
    const QRect box = helper.current().geometry;
    QCOMPARE(box.size(), QSize(360, 240));
    // bottomRight() is the last pixel inside a rectangle, so a 360 x 240 box that touches the
    // corner starts 359 and 239 before it. The other rows compare centres.
    if (boxAt.x() < 0)
        QCOMPARE(box.center(), window.center());
    else
        QCOMPARE(box.topLeft(), boxAt);
    QVERIFY(owner.screen()->availableGeometry().contains(box));
}

// A box asked for while a dialog is open in front of the window opens over that
// dialog, where the user looks.
void TestMsgBox::boxOverTheDialogInFront()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner(nullptr, Qt::FramelessWindowHint);
    owner.setGeometry(QRect(area.topLeft(), QSize(700, 500)));
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    QDialog dialog(&owner, Qt::FramelessWindowHint);
    dialog.setGeometry(QRect(area.topLeft() + QPoint(300, 250), QSize(380, 260)));
    const QRect dialogFrame = dialog.geometry();
    // The centres must differ, or a box over the wrong window would pass. Relative to the area
    // they are (349, 249) for the window and (489, 379) for the dialog.
    QVERIFY(dialogFrame.center() != owner.frameGeometry().center());

    ModalBoxHelper helper;
    helper.answerNext(ModalBoxHelper::Ok);
    // Neither result of msgbox() is -1, so a lambda that never ran would be noticed.
    int result = -1;
    // The timer fires inside dialog.exec(), when the dialog is already open. accept() comes after
    // msgbox() has returned and ends that exec().
    QTimer::singleShot(0, &dialog, [&] {
        result = g_user.msgbox(QStringLiteral("在对话框之上"), QString(), 1);
        dialog.accept();
    });
    dialog.exec();
    QCOMPARE(result, 1);
    QVERIFY(helper.wait());
    QCOMPARE(helper.current().geometry.center(), dialogFrame.center());
}

QTEST_MAIN(TestMsgBox)
#include "tst_msgbox.moc"
