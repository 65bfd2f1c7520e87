#pragma once

#include <QColor>
#include <QList>

class AddDomainPage;
class BatchPage;
class BusyOverlay;
class DomainListPage;
class GroupPage;
class LineMenu;
class LiveCheckActions;
class QObject;
class QPushButton;
class QString;
class QWidget;
class RecordListPage;

// What the pages of the main window need of the window that holds them: notices,
// the busy overlays, the other pages (navigation), the shared row look and the
// hover lists, and signing out. The window implements it; no page knows the
// window's class.
class PageHost
{
public:
    virtual ~PageHost() = default;

    // The window itself: parent of the pages' objects and of their dialogs.
    virtual QWidget *hostWidget() = 0;

    // ---- notices
    // A short notice over the page area that hides itself after a while.
    virtual void showToast(const QString &text) = 0;
    // Flashes a red border around an invalid input field.
    virtual void flashInvalid(QWidget *field) = 0;

    // ---- busy overlays, one per frame of the form, each with its stop request
    enum class Overlay { GroupMove, AddDomains, BatchAdd, BatchEdit, BatchDelete, Messages };
    virtual BusyOverlay *overlay(Overlay which) = 0;

    // ---- navigation: the other pages
    virtual DomainListPage *domainListPage() = 0;
    virtual RecordListPage *recordListPage() = 0;
    virtual GroupPage *groupPage() = 0;
    virtual AddDomainPage *addDomainPage() = 0;
    virtual BatchPage *batchPage() = 0;
    virtual LineMenu *lineMenu() = 0;
    // "检查生效": asks the authoritative servers whether changes are served.
    virtual LiveCheckActions *liveCheckActions() = 0;
    // Hides the window and shows the login window on its first tab.
    virtual void signOut() = 0;
    // Stores the login settings (the remembered password or not); false when they
    // could not be stored.
    virtual bool saveLoginSettings(bool rememberPassword) = 0;

    // ---- the shared look of the tables
    virtual QColor evenRowColour() const = 0;
    virtual QColor oddRowColour() const = 0;
    virtual QColor hoverRowColour() const = 0;
    // Table buttons whose full text is shown as a tool tip while hovered, and the
    // sub-line buttons of the line menus that change colour while hovered; both
    // watched by the hover filter.
    virtual QList<QPushButton *> &hoverNameButtons() = 0;
    virtual QList<QWidget *> &hoverSubButtons() = 0;
    virtual QObject *hoverFilter() = 0;

    // The client's own version, compared with the service's newest.
    virtual double clientVersion() const = 0;
};
