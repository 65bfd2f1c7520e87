// The record-type chooser and the line button with its menu of resolution lines,
// shared by the record page and the batch pages; and the rounded masks of menus.
#include "LineMenu.h"

#include "EntityRef.h"
#include "MainWindow2Form.h"
#include "MyMenu.h"
#include "PageHost.h"
#include "RecordTable.h"
#include "User.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>

using namespace RecordTable;

namespace {

constexpr int HeadingID = -1;
constexpr int ChooserPadding = 30;
constexpr int MenuRadius = 5;
constexpr int SubLinesPerRow = 4;
constexpr int SubMenuExtraWidth = 10;
constexpr int SubLinesLeft = 10;
const char *const SubLineStyle = "QPushButton{color:#323232;}";
// A heading entry looks like a grey label with an arrow at its right edge.
const char *const HeadingStyle = "QPushButton{text-align:left;padding-left:10px;padding-right:4px;"
                                 "background-color:#fff;border:none;border-radius:0px;color:#999;"
                                 "background-image:url(:/image3/image3/a2/qietu/900600_03_06.png);"
                                 "background-repeat:no-repeat;background-position:right;"
                                 "background-origin:content;}";

void chooseLine(QPushButton *button, const QString &text, const View &line)
{
    if (!button)
        return;
    button->setText(text);
    button->setProperty(CurrentViewProperty, QVariant::fromValue(line));
}

// The lines of a plan for the line menus, fetched once per plan. A set that could
// not be loaded is not kept, so that the next menu asks again.
QList<View> linePickerLines(int nsGroupID)
{
    auto cached = [nsGroupID]() -> const TaoCan * {
        for (const TaoCan &plan : qAsConst(g_user.linePickerPlans)) {
            if (plan.nsGroupID == nsGroupID)
                return &plan;
        }
        return nullptr;
    };
    if (const TaoCan *plan = cached())
        return plan->views;
    TaoCan plan;
    plan.nsGroupID = nsGroupID;
    g_user.getTaoCanView(&plan);
    // Another menu may have fetched the same plan while this one waited.
    if (const TaoCan *other = cached())
        return other->views;
    if (!plan.views.isEmpty())
        g_user.linePickerPlans.append(plan);
    return plan.views;
}

// A grey label laid over a heading entry: the heading is no line of its own.
void coverHeading(QMenu *menu, QAction *entry, const QString &name)
{
    auto *label = new QPushButton(name, menu);
    QRect area = menu->actionGeometry(entry).translated(-2, -2);
    area.setWidth(area.width() - 25);
    label->setGeometry(area);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setAccessibleName(name);
    label->setStyleSheet(QString::fromUtf8(HeadingStyle));
    label->show();
}

} // namespace

LineMenu::LineMenu(PageHost *host)
    : QObject(host->hostWidget())
    , host(host)
{ }

QComboBox *LineMenu::fillTypeCombo(QComboBox *combo, QLineEdit *mxField)
{
    int widest = 1;
    const QFontMetrics metrics(combo->font());
    for (int i = 0; i < g_user.recordTypes.size(); ++i) {
        combo->addItem(g_user.recordTypes.at(i), g_user.recordTypes2.value(i));
        widest = qMax(widest, metrics.horizontalAdvance(g_user.recordTypes.at(i)));
    }
    combo->setFixedWidth(widest + ChooserPadding);
    if (mxField) {
        connect(combo, QOverload<const QString &>::of(&QComboBox::activated), mxField,
                [mxField](const QString &type) {
                    const bool mx = type == QLatin1String("MX");
                    mxField->setText(mx ? QStringLiteral("10") : QStringLiteral("-"));
                    mxField->setEnabled(mx);
                });
        emit combo->activated(QStringLiteral("A"));
    }
    return combo;
}

void LineMenu::attachLineMenu(QPushButton *button, Record *rec, int planWithoutRecord)
{
    const QPointer<QPushButton> target(button);
    int plan = planWithoutRecord;
    int viewID = 0;
    EntityRef recordRef;
    if (rec) {
        plan = rec->dm ? rec->dm->nsGroupID : planWithoutRecord;
        recordRef = EntityRef::toRecord(rec);
        viewID = rec->viewID;
    }
    TaoCan lines;
    lines.nsGroupID = plan;
    lines.views = linePickerLines(plan);
    if (!target)
        return;
    // The record may have been reloaded while the lines were fetched.
    if (Record *live = recordRef.record())
        live->view = g_user.getVID2V(&lines, viewID);

    auto *menu = new MyMenu(button);
    menu->setObjectName(QStringLiteral("menup"));
    QList<QAction *> headings;
    for (const View &line : qAsConst(lines.views)) {
        QAction *entry = menu->addAction(line.viewName);
        if (line.subViews.isEmpty()) {
            connect(entry, &QAction::triggered, button,
                    [target, entry, line]() { chooseLine(target, entry->text(), line); });
            continue;
        }
        // Pressing an entry with sub-lines triggers it as well as opening them.
        menu->installEventFilter(menu);
        if (line.viewID == HeadingID)
            headings.append(entry);
        connect(entry, &QAction::triggered, button, [target, menu, entry, line]() {
            if (line.viewID == HeadingID) {
                g_user.msgbox(tr("升级更高服务版本，获取更多智能解析线路"), QString(), 1);
                return;
            }
            chooseLine(target, entry->text(), line);
            menu->close();
        });
        attachSubLines(menu, entry, line, target);
    }
    // The entries have their final widths only once all of them are in the menu.
    for (QAction *entry : qAsConst(headings))
        coverHeading(menu, entry, entry->text());
    roundCorners(menu, MenuRadius);
    connect(button, &QPushButton::clicked, menu, [target, menu]() {
        if (target)
            menu->popup(target->mapToGlobal(QPoint(5, target->height() - 5)));
    });
}

// The sub-lines of an entry, as a grid of buttons (four to a row) in its submenu.
void LineMenu::attachSubLines(QMenu *menu, QAction *entry, const View &line, QPushButton *button)
{
    const QPointer<QPushButton> target(button);
    auto *subMenu = new QMenu(menu);
    subMenu->setObjectName(QStringLiteral("menusub"));
    entry->setMenu(subMenu);
    auto *container = new QPushButton(subMenu);
    container->setObjectName(QStringLiteral("smain"));
    container->setAccessibleName(tr("%1的子线路").arg(line.viewName));
    auto *grid = new QGridLayout(container);
    grid->setContentsMargins(4, 14, 14, 14);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(14);
    container->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    for (int j = 0; j < line.subViews.size(); ++j) {
        const View subLine = line.subViews.at(j);
        auto *subButton = new QPushButton(subLine.viewName, container);
        subButton->setObjectName(QStringLiteral("subbtn"));
        subButton->setAccessibleName(subLine.viewName);
        subButton->setStyleSheet(QString::fromUtf8(SubLineStyle));
        subButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        grid->addWidget(subButton, j / SubLinesPerRow, j % SubLinesPerRow);
        subButton->show();
        subButton->setFixedHeight(subButton->fontMetrics().ascent());
        subButton->installEventFilter(host->hoverFilter());
        host->hoverSubButtons().append(subButton);
        connect(subButton, &QPushButton::clicked, menu, [target, menu, subButton, subLine]() {
            chooseLine(target, subButton->text(), subLine);
            menu->close();
        });
    }

    container->setFixedSize(grid->sizeHint());
    subMenu->setFixedSize(container->size() + QSize(SubMenuExtraWidth, 0));
    roundCorners(subMenu, MenuRadius, subMenu->size());
    container->move(SubLinesLeft, container->y());
    container->show();
}

void LineMenu::roundCorners(QWidget *w, int radius, const QSize &size)
{
    const QSize area = size.isValid() ? size : w->sizeHint();
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(area)), radius, radius);
    w->setMask(QRegion(path.toFillPolygon().toPolygon()));
}
