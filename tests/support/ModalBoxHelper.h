#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QQueue>
#include <QRect>
#include <QString>
#include <QTimer>

class QDialog;

// Drives the real message boxes of the program from a test. Arm it with the
// answers before the action that opens the boxes; a timer polls for each new
// visible MsgBox (also while a box's own nested loop runs), records what it
// shows and answers it. Boxes beyond the queued answers are closed with Escape
// and recorded as well, so a surprise box never hangs a test.
//
//     ModalBoxHelper box;
//     box.answerNext(ModalBoxHelper::Ok);
//     QTest::mouseClick(button, Qt::LeftButton);
//     QVERIFY(box.wait());
//     QCOMPARE(box.text(), QStringLiteral("..."));
class ModalBoxHelper : public QObject
{
    Q_OBJECT

public:
    enum Answer { Ok, Cancel, Escape, Enter, CloseButton };

    struct Seen
    {
        QString title; // the title strip's text
        QString windowTitle; // the platform window title
        QString text; // the content label's text
        bool okVisible = false;
        bool cancelVisible = false;
        QString okText;
        QString cancelText;
        QPoint okPos; // top-left of the OK button inside the box
        QRect geometry; // the box's frame on the screen, while it was shown
        bool expected = true; // false when no answer was queued for it
    };

    explicit ModalBoxHelper(QObject *parent = nullptr);
    ~ModalBoxHelper() override;

    // Queues the answer for the next box that appears.
    void answerNext(Answer answer);

    // Waits until one more box than the previous wait() returned has been
    // answered; the accessors below then describe that box.
    bool wait(int timeoutMs = 5000);

    // Every box answered so far, in order.
    const QList<Seen> &seen() const { return boxes; }
    int count() const { return boxes.size(); }

    const Seen &current() const;
    QString title() const { return current().title; }
    QString windowTitle() const { return current().windowTitle; }
    QString text() const { return current().text; }
    bool okVisible() const { return current().okVisible; }
    bool cancelVisible() const { return current().cancelVisible; }

private:
    void poll();
    void answer(QDialog *box);

    QTimer timer;
    QQueue<Answer> answers;
    QList<Seen> boxes;
    QList<QPointer<QDialog>> handled;
    int consumed = 0;
    bool busy = false;
};
