#pragma once

#include <QFrame>
#include <QPoint>

// Title strip of a frameless window: dragging it moves the whole window, and a
// double click maximises a window that can be resized.
class MyTitleBar : public QFrame
{
    Q_OBJECT

public:
    explicit MyTitleBar(QWidget *parent = nullptr);
    ~MyTitleBar() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // Where the press happened, in the parent widget's coordinates.
    QPoint pressPos;
};
