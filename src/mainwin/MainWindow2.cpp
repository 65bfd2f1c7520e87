#include "MainWindow2.h"

MainWindow2::MainWindow2(QWidget *parent)
    : QMainWindow(parent)
{
}

MainWindow2::~MainWindow2() = default;
