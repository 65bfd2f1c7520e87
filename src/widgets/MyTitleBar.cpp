#include "MyTitleBar.h"

#include <QMouseEvent>

MyTitleBar::MyTitleBar(QWidget *parent)
    : QFrame(parent)
{ }

MyTitleBar::~MyTitleBar() = default;

void MyTitleBar::mousePressEvent(QMouseEvent *event)
{
    pressPos = mapToParent(event->pos());
    QFrame::mousePressEvent(event);
}

void MyTitleBar::mouseMoveEvent(QMouseEvent *event)
{
    // Without mouse tracking, move events only arrive while a button is held. A
    // maximised window stays where it is.
    if (!window()->isMaximized())
        window()->move(event->globalPos() - pressPos);
    QFrame::mouseMoveEvent(event);
}

void MyTitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A window that can grow is maximised by a double click, and put back by another.
    QWidget *top = window();
    if (event->button() == Qt::LeftButton && top->minimumSize() != top->maximumSize()) {
        if (top->isMaximized())
            top->showNormal();
        else
            top->showMaximized();
    }
    QFrame::mouseDoubleClickEvent(event);
}
