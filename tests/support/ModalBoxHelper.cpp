/*
 * Finds visible message boxes by polling the application's top-level windows, notes what each one
 * shows and closes it with a simulated click or key. Queued answers are used up in order, one per
 * box. The records pile up in a list, and a separate counter marks how many of them the test has
 * waited for.
 */
#include "ModalBoxHelper.h"

#include "MsgBox.h"
#include "User.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

QString labelText(QDialog *box, const char *name)
{
    auto *label = box->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QString();
}

QPushButton *button(QDialog *box, const char *name)
{
    return box->findChild<QPushButton *>(QLatin1String(name));
}

ModalBoxHelper::Seen describe(QDialog *box)
{
    ModalBoxHelper::Seen seen;
    seen.title = labelText(box, "label_title");
    seen.windowTitle = box->windowTitle();
    seen.text = labelText(box, "label");
    seen.geometry = box->frameGeometry();
    if (QPushButton *ok = button(box, "pushButton_default")) {
        seen.okVisible = ok->isVisible();
        seen.okText = ok->text();
        seen.okPos = ok->pos();
    }
    if (QPushButton *cancel = button(box, "pushButton_2")) {
        seen.cancelVisible = cancel->isVisible();
        seen.cancelText = cancel->text();
    }
    return seen;
}

} // namespace

ModalBoxHelper::ModalBoxHelper(QObject *parent)
    : QObject(parent)
{
    // Boxes of the service client appear as the program's message box, also in
    // tests that build no window.
    User::setBoxHandler(&MsgBox::ask);
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, this, &ModalBoxHelper::poll);
    timer.start();
}

ModalBoxHelper::~ModalBoxHelper() = default;

void ModalBoxHelper::answerNext(Answer answer)
{
    answers.enqueue(answer);
}

bool ModalBoxHelper::wait(int timeoutMs)
{
    // Boxes answered before the call count too: after two boxes, two waits return at once and a
    // third waits for a new one.
    if (!QTest::qWaitFor([this] { return boxes.size() > consumed; }, timeoutMs))
        return false;
    ++consumed;
    return true;
}

const ModalBoxHelper::Seen &ModalBoxHelper::current() const
{
    // Until a first wait() succeeds, the accessors read this empty record.
    static const Seen none;
    return consumed > 0 ? boxes.at(consumed - 1) : none;
}

void ModalBoxHelper::poll()
{
    // Answering a box may run further event loops that fire this timer again.
    if (busy)
        return;
    busy = true;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        auto *box = qobject_cast<QDialog *>(window);
        if (!box || !box->inherits("MsgBox") || !box->isVisible() || handled.contains(box))
            continue;
        // Noted before answering, since a box can stay visible for later polls. The QPointer turns
        // null with its box, so a new box at the same address is not taken for an old one.
        handled.append(box);
        answer(box);
        break;
    }
    busy = false;
}

void ModalBoxHelper::answer(QDialog *box)
{
    // The box is described before it is answered, because the click hides it and its buttons would
    // then read as not visible.
    Seen seen = describe(box);
    seen.expected = !answers.isEmpty();
    const Answer reply = answers.isEmpty() ? Escape : answers.dequeue();
    boxes.append(seen);

    switch (reply) {
    case Ok:
        QTest::mouseClick(button(box, "pushButton_default"), Qt::LeftButton);
        break;
    case Cancel:
        QTest::mouseClick(button(box, "pushButton_2"), Qt::LeftButton);
        break;
    case CloseButton:
        QTest::mouseClick(button(box, "pushButton_close"), Qt::LeftButton);
        break;
    case Enter:
        QTest::keyClick(box, Qt::Key_Return);
        break;
    case Escape:
        QTest::keyClick(box, Qt::Key_Escape);
        break;
    }
}
