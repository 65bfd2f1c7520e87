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
    // Without mouse tracking, move events only arrive while a button is held.
    window()->move(event->globalPos() - pressPos);
    QFrame::mouseMoveEvent(event);
}
