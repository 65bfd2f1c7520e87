#pragma once

#include <QObject>
#include <memory>

class ChangeRun;

class PageHost;
struct MainWindow2Form;
class QString;
class QWidget;

// What every page of the main window shares: its host (the window's notices,
// overlays and the other pages, through a small interface) and the form, through
// which a page reaches its widgets.
class PageBase : public QObject
{
    Q_OBJECT

public:
    PageBase(PageHost *host, MainWindow2Form *ui);

    // One bulk action at a time, across the pages: it runs to its end against
    // the IDs it captured, and a second one asked for meanwhile is refused with a
    // notice. Held for the action's length.
    class BulkAction
    {
    public:
        explicit BulkAction(const PageBase *page);
        ~BulkAction();
        BulkAction(const BulkAction &) = delete;
        BulkAction &operator=(const BulkAction &) = delete;
        // False when another bulk action is running (the user was told).
        bool started() const { return owns; }

    private:
        bool owns = false;
        // Its changes are one run in the journal.
        std::unique_ptr<ChangeRun> run;
    };

protected:
    void showToast(const QString &text) const;
    void flashInvalid(QWidget *field) const;

    PageHost *const host;
    MainWindow2Form *const ui;

private:
    static bool bulkActionRunning;
};
