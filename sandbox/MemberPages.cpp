/*
 * Renders the member pages and applies the forms posted from them. Each handler first calls
 * requireSignIn and stops when it returns true; after that the session's account id selects the
 * data. The show functions build forms whose buttons send an "action" value, and the save
 * functions act on that value. A successful save ends in a redirect with saved=1, which makes
 * savedNotice show its message and keeps a reload from posting the form again.
 */
#include "MemberPages.h"

#include "Accounts.h"
#include "Devices.h"
#include "Html.h"
#include "PageContext.h"

#include <QDateTime>
#include <httplib.h>

namespace {
QString onOff(bool on)
{
    return on ? QStringLiteral("已开启") : QStringLiteral("未开启");
}

// Makes a separate small form for each button, so a click sends just its own action and fields
// along with the CSRF field. The form names no target and therefore posts to the address of the
// current page. extraFields is inserted as markup, so it must already be escaped, as the output of
// Html::hiddenField is.
QString actionButton(const PageContext &page, const QString &action, const QString &label,
                     const QString &extraFields = QString())
{
    return QStringLiteral("<form class=\"inline\" method=\"post\">%1%2"
                          "<button type=\"submit\" name=\"action\" value=\"%3\">%4</button></form>")
        .arg(page.csrfField(), extraFields, Html::escape(action), Html::escape(label));
}

QString savedNotice(const PageContext &page)
{
    return page.query("saved") == QLatin1String("1") ? Html::notice(QStringLiteral("已保存。"), false)
                                                     : QString();
}

QString deviceRow(const PageContext &page, const Device &device)
{
    // Both buttons of the row carry this field, which tells saveDevices the device to act on.
    const QString idField = Html::hiddenField(QStringLiteral("device"), QString::number(device.id));
    const QString toggle = device.approved
        ? actionButton(page, QStringLiteral("revoke"), QStringLiteral("取消授权"), idField)
        : actionButton(page, QStringLiteral("approve"), QStringLiteral("授权"), idField);
    // Host name and device code are escaped as free text. The six values go into one arg call, so
    // a "%3" in a host name is not taken for a placeholder. The time is stored in seconds since
    // the epoch and shown in the server's local time.
    return QStringLiteral("<tr><td>%1</td><td><code>%2</code></td><td>%3</td><td>%4</td><td>%5 %6</td></tr>")
        .arg(Html::escape(device.hostname), Html::escape(device.cpuid),
             QDateTime::fromSecsSinceEpoch(device.created).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
             device.approved ? QStringLiteral("已授权") : QStringLiteral("待授权"), toggle,
             actionButton(page, QStringLiteral("remove"), QStringLiteral("删除"), idField));
}
} // namespace

namespace MemberPages {

void overview(PageContext &page)
{
    if (page.requireSignIn())
        return;
    const std::optional<Account> account = Accounts(page.db).byId(page.session.accountId);
    if (!account)
        return;
    const QString body
        = QStringLiteral("<p>邮箱：%1</p><p>API：%2</p><ul><li><a href=\"/member/apiSet/\">API设置</a></li>"
                         "<li><a href=\"/member/editcpuid/\">设备授权</a></li></ul>")
              .arg(Html::escape(account->email), onOff(account->apiAccess));
    page.sendPage(QStringLiteral("用户中心"), body);
}

void showApiSettings(PageContext &page)
{
    if (page.requireSignIn())
        return;
    const std::optional<Account> account = Accounts(page.db).byId(page.session.accountId);
    if (!account)
        return;
    QString body = savedNotice(page)
        + QStringLiteral("<p>API接口状态：<strong>%1</strong></p>").arg(onOff(account->apiAccess));
    // The key is displayed while access is on, and the button offers the opposite of the current
    // state.
    if (account->apiAccess) {
        body += QStringLiteral("<p>API Key：<code>%1</code></p>").arg(Html::escape(account->apiKey));
        body += actionButton(page, QStringLiteral("off"), QStringLiteral("关闭API接口"));
    } else {
        body += actionButton(page, QStringLiteral("on"), QStringLiteral("开启API接口"));
    }
    page.sendPage(QStringLiteral("API设置"), body);
}

void saveApiSettings(PageContext &page)
{
    if (page.requireSignIn())
        return;
    const QString action = page.form.value(QStringLiteral("action"));
    // Accepting just these two values matters for the call below, which treats whatever is not
    // "on" as off.
    if (action != QLatin1String("on") && action != QLatin1String("off")) {
        page.sendPage(QStringLiteral("API设置"), Html::notice(QStringLiteral("无效的操作。"), true), 400);
        return;
    }
    Accounts(page.db).setApiAccess(page.session.accountId, action == QLatin1String("on"));
    page.redirect(QStringLiteral("/member/apiSet/?saved=1"));
}

void showDevices(PageContext &page)
{
    if (page.requireSignIn())
        return;
    const std::optional<Account> account = Accounts(page.db).byId(page.session.accountId);
    if (!account)
        return;
    QString rows;
    for (const Device &device : Devices(page.db).list(account->id))
        rows += deviceRow(page, device);
    // The button sends the reverse of the current setting: when approval is required, it posts
    // "require-off" and is labelled 关闭.
    const bool required = account->requireDeviceApproval;
    QString body = savedNotice(page)
        + QStringLiteral("<p>新设备需要授权：<strong>%1</strong> %2</p>")
              .arg(onOff(required),
                   actionButton(page, required ? QStringLiteral("require-off") : QStringLiteral("require-on"),
                                required ? QStringLiteral("关闭") : QStringLiteral("开启")));
    // Without devices a sentence takes the place of the table, so no bare header row appears.
    body += rows.isEmpty()
        ? QStringLiteral("<p>还没有登记的设备。</p>")
        : QStringLiteral("<table><tr><th>主机名</th><th>设备码</th><th>登记时间</th><th>状态</th>"
                         "<th>操作</th></tr>%1</table>")
              .arg(rows);
    page.sendPage(QStringLiteral("设备授权"), body);
}

void saveDevices(PageContext &page)
{
    if (page.requireSignIn())
        return;
    const qint64 accountId = page.session.accountId;
    const QString action = page.form.value(QStringLiteral("action"));
    // A missing or non-numeric field becomes 0. The require-on and require-off buttons send no
    // device, and their branch does not use the value.
    const qint64 deviceId = page.form.value(QStringLiteral("device")).toLongLong();
    Devices devices(page.db);
    // Stays false for an unknown action, and takes the result of the device calls otherwise, so
    // both kinds of failure end in the same 400 page.
    bool done = false;
    if (action == QLatin1String("approve") || action == QLatin1String("revoke"))
        done = devices.setApproved(accountId, deviceId, action == QLatin1String("approve"));
    else if (action == QLatin1String("remove"))
        done = devices.remove(accountId, deviceId);
    else if (action == QLatin1String("require-on") || action == QLatin1String("require-off")) {
        // This changes the account and not a device, so done is set by hand.
        Accounts(page.db).setRequireDeviceApproval(accountId, action == QLatin1String("require-on"));
        done = true;
    }
    if (!done) {
        page.sendPage(QStringLiteral("设备授权"),
                      Html::notice(QStringLiteral("设备不存在或操作无效。"), true), 400);
        return;
    }
    page.redirect(QStringLiteral("/member/editcpuid/?saved=1"));
}

} // namespace MemberPages
