#pragma once

#include <QMainWindow>

// The window the user works in after signing in.
class MainWindow2 : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow2(QWidget *parent = nullptr);
    ~MainWindow2() override;

    // Set by the login window before it shows this window after a sign-in, so that
    // the next Show reloads domains and groups.
    bool firstShowPending = false;
};
