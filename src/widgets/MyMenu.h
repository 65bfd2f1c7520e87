#pragma once

#include <QMenu>

// A pop-up menu in which clicking an entry that opens a submenu also triggers
// that entry. Takes effect once the menu is installed as its own event filter.
class MyMenu : public QMenu
{
    Q_OBJECT

public:
    explicit MyMenu(QWidget *parent = nullptr);
    explicit MyMenu(const QString &title, QWidget *parent = nullptr);
    ~MyMenu() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
};
