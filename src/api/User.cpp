/*
 * Sets up the client's starting state and turns the service's numeric codes into text. The
 * constructor and resetSession both run fillCodeTables, which expands the constant tables below
 * into viewNames and resultMessages; viewName and resultMessage then answer from those maps. A
 * lookup can write to its map, so neither method is const and both maps may grow until the next
 * reset. The global client at the end is built during static initialization, and its constructor
 * already reads the deployment settings.
 */
#include "User.h"

#include "Deployment.h"

#include <QMetaType>

namespace {

// The text points at a UTF-8 string literal, so entries own nothing; fillCodeTables decodes it
// with fromUtf8.
struct CodeText
{
    int code;
    const char *text;
};

const CodeText baseLines[] = {
    { 0, "默认" },
    { 286736640, "电信" },
    { 286736896, "联通" },
    { 286737152, "教育网" },
    { 286737408, "移动" },
    { 286737664, "铁通" },
    { 286737920, "鹏博士" },
    { 536870912, "国外" },
    { 553648128, "亚洲" },
    { 570425344, "欧洲" },
    { 587202560, "非洲" },
    { 603979776, "北美洲" },
    { 620756992, "南美洲" },
    { 637534208, "大洋洲" },
    { 805306368, "SEO" },
    { 805306512, "SEO-百度" },
    { 805306513, "SEO-谷歌" },
    { 805306514, "SEO-奇虎" },
    { 805306515, "SEO-必应" },
    { 805306516, "SEO-雅虎" },
    { 805306517, "SEO-搜狗" },
    { 805306518, "SEO-搜搜" },
    { 805306519, "SEO-有道" },
};

// Province codes added to a carrier's line identifier give its province lines.
const CodeText provinces[] = {
    { 17, "北京" },  { 18, "天津" },   { 19, "河北" }, { 20, "山西" }, { 21, "内蒙古" }, { 33, "辽宁" },
    { 34, "吉林" },  { 35, "黑龙江" }, { 49, "上海" }, { 50, "江苏" }, { 51, "浙江" },   { 52, "安徽" },
    { 53, "福建" },  { 54, "江西" },   { 55, "山东" }, { 65, "河南" }, { 66, "湖北" },   { 67, "湖南" },
    { 68, "广东" },  { 69, "广西" },   { 70, "海南" }, { 80, "重庆" }, { 81, "四川" },   { 82, "贵州" },
    { 83, "云南" },  { 84, "西藏" },   { 97, "陕西" }, { 98, "甘肃" }, { 99, "青海" },   { 100, "宁夏" },
    { 101, "新疆" },
};

// Only these carriers are split by province. Their identifiers lie 256 apart and the province
// codes run from 17 to 101, so no two sums meet: 286736640 + 17 = 286736657 is 北京电信, and 286736896
// + 17 = 286736913 is 北京联通.
const CodeText provinceCarriers[] = { { 286736640, "电信" }, { 286736896, "联通" } };

const CodeText resultTexts[] = {
    { 0, "成功" },
    { 1, "非法的API Key" },
    { 2, "失败" },
    { 3, "非法参数" },
    { 1001, "用户邮箱或密码有误" },
    { 1002, "用户状态异常" },
    { 1003, "请指定新密码" },
    { 1004, "锁定帐号失败" },
    { 1005, "解锁帐号失败" },
    { 1006, "邮箱未验证" },
    { 1007, "您的账户未开启API Key, API接口无法使用" },
    { 1008, "您的账户连续校验错误超过系统设置, 暂时不允许登陆,30分钟后将自动解锁" },
    { 1009, "系统暂时关闭新用户注册" },
    { 1010, "email地址不能为空,不能出现空格,且长度不能大于64个字符" },
    { 1011, "Email地址格式不正确" },
    { 1012, "该Email地址已经存在" },
    { 1013, "密码不能含有空格" },
    { 1014, "两次输入的密码不一致,请重新输入" },
    { 1015, "密码超过系统限制32个字符" },
    { 1016, "密码长度不得少于6个字符" },
    { 1017, "激活邮件发送失败,请登录Brixel用户中心,手动激活" },
    { 1018, "邮箱未激活!" },
    { 1019, "deviceToken不能为空！" },
    { 1020, "请输入64位的deviceToken！" },
    { 1021, "请输入正确的站内消息状态！" },
    { 1022, "域名控制面板审核未通过！" },
    { 2000, "域名无效" },
    { 2001, "您已经添加过该域名" },
    { 2002, "域名已被其他用户添加,请联系客服" },
    { 2003, "域名添加失败" },
    { 2004, "域名暂停失败" },
    { 2005, "域名不存在" },
    { 2006, "域名锁定失败" },
    { 2007, "该域名处于审核状态中无法操作" },
    { 2008, "删除域名失败" },
    { 2009, "该域名处于管理员锁定状态" },
    { 2010, "该域名处于锁定状态" },
    { 2011, "缺少搜索条件" },
    { 2012, "您还没选择要升级/续费服务的月数！" },
    { 2013, "请指定域名ID！" },
    { 2014, "域名解锁失败" },
    { 2015, "域名启用失败" },
    { 2016, "系统不支持该域名后缀" },
    { 2017, "该域名无法升级到该服务，请指定其他服务套餐进行升级" },
    { 2018, "域名可添加数量已超出限制，请联系客服" },
    { 2019, "付费版本已存在该域名，请联系客服" },
    { 2020, "域名数量超过您所在用户组限制" },
    { 2021, "该服务已经存在该域名，请联系客服" },
    { 2022, "域名未注册" },
    { 2023, "域名长度超过65个字节" },
    { 2024, "域名格式错误" },
    { 2025, "保留域名" },
    { 2026, "您暂时无法添加该服务版本的域名" },
    { 2027, "域名可添加数量已超出服务组限制" },
    { 2028, "域名升级失败" },
    { 2029, "请指定nsGroupID" },
    { 2030, "操作失败，您已开启域名操作二次验证功能，请登录Web操作或关闭验证" },
    { 3001, "记录类型不存在" },
    { 3002, "主机头格式错误" },
    { 3003, "记录值格式错误" },
    { 3004, "记录值长度超过255" },
    { 3005, "当前套餐不支持泛解析" },
    { 3006, "您的服务只支持%d级解析" },
    { 3007, "线路不存在" },
    { 3008, "解析记录已存在或者存在相同主机头，相同线路的A记录或者CNAME记录" },
    { 3009, "超过当前产品套餐负载均衡限制" },
    { 3010, "解析记录不存在" },
    { 3011, "新的记录类型不存在" },
    { 3012, "记录值不为空" },
    { 3013, "IP格式有误" },
    { 3014, "当前版本限制TTL最小必须是" },
    { 4001, "域名添加成功，提交订单失败" },
    { 4002, "账户余额不足，请先充值" },
    { 4009, "您无法购买该服务" },
    { 4010, "服务ID对应的服务套餐不存在" },
    { 4011, "提交订单失败" },
    { 5001, "请稍后提交" },
    { 6001, "该域名未开启百度云加速服务" },
    { 6002, "该用户在我们平台不存在，无法采集用户信息" },
    { 6003, "奖品ID不能为空" },
    { 6004, "奖品ID对应的奖品信息不存在" },
    { 6005, "该奖品库存为0" },
    { 9001, "验证串有误" },
    { 9002, "未绑定" },
    { 9003, "IP已绑定在其他机器上" },
    { 9004, "非常抱歉，APP暂时无法使用" },
    { -1, "API接口关闭" },
};

// Fills recordTypes and recordTypes2 with the same starting list; they are separate members, so
// changing one leaves the other alone.
QStringList recordTypeNames()
{
    return { "A", "CNAME", "MX", "TXT", "NS", "AAAA" };
}

// Looks a code up; an unknown code gets an empty entry so that the next lookup
// finds it.
QString lookupOrInsertEmpty(std::map<int, QString> &table, int code)
{
    // Returned as a copy, which stays valid after fillCodeTables clears the map.
    return table[code];
}

} // namespace

// lineNames and lineIDs are parallel lists: the entry at one index names the identifier at the
// same index in the other, so index 3 pairs 移动 with 286737408. Insert, remove or reorder entries
// in both together.
User::User()
    : lineNames { "默认", "电信", "联通", "移动", "教育网", "铁通", "SEO", "鹏博士" }
    , lineIDs { "0", "286736640", "286736896", "286737408", "286737152", "286737664", "805306368", "286737920" }
    , recordTypes(recordTypeNames())
    , recordTypes2(recordTypeNames())
{
    fillCodeTables();

    const Deployment &deployment = Deployment::get();
    apiBaseUrl = deployment.apiBaseUrl;
    siteBaseUrl = deployment.siteBaseUrl;
    wechatBaseUrl = deployment.wechatBaseUrl;

    registerMetaTypes();
}

User::~User() = default;

// Clearing the lists invalidates pointers into them, such as a Domain that domain2ptr returned, so
// callers must drop those first. The ending flag is left as it is: a client whose wait was cut
// short stays stopped after a reset.
void User::resetSession()
{
    fillCodeTables();
    loggedIn = false;
    lastCode = 0;
    lastError.clear();
    lastInDoubt = false;
    lastReply.clear();
    shownDomainCount = 0;
    nextDomainIndex = 0;
    currentGroupID = 0;
    tableBuilding = 0;
    domainList.clear();
    groupList.clear();
    newsList.clear();
    announcementList.clear();
    informList.clear();
    // While allViews is empty, planLinesKnown refuses to have a following page requested before a
    // page's new domains are read, so the next load starts without relying on old line data.
    linePickerPlans.clear();
    allViews.clear();
    planViews.clear();
    needDomainReload = true;
    needGroupReload = true;
    email.clear();
    protectedPassword.clear();
    password.clear();
    apiKey.clear();
    apiSecret.clear();
}

// Lookups insert empty texts for unknown codes; a new session starts from the
// built-in tables again.
void User::fillCodeTables()
{
    // Both maps are emptied first because emplace leaves existing keys alone, and entries added by
    // lookups would otherwise survive the refill.
    viewNames.clear();
    resultMessages.clear();
    for (const CodeText &entry : resultTexts)
        resultMessages.emplace(entry.code, QString::fromUtf8(entry.text));
    for (const CodeText &entry : baseLines)
        viewNames.emplace(entry.code, QString::fromUtf8(entry.text));
    for (const CodeText &carrier : provinceCarriers) {
        for (const CodeText &province : provinces) {
            // The province comes first in the name, the carrier second, and the key is the sum of
            // both codes.
            viewNames.emplace(carrier.code + province.code,
                              QString::fromUtf8(province.text) + QString::fromUtf8(carrier.text));
        }
    }
}

// The strings are the names under which Qt finds these types, for instance when a queued
// connection carries them as arguments. Registering a type again returns its existing id, so each
// further client may repeat this.
void User::registerMetaTypes()
{
    qRegisterMetaType<Domain *>("Domain*");
    qRegisterMetaType<Record *>("Record*");
    qRegisterMetaType<Group *>("Group*");
    qRegisterMetaType<DMsg *>("DMsg*");
    qRegisterMetaType<TaoCan *>("TaoCan*");
    qRegisterMetaType<View>("View");
    qRegisterMetaType<DMsgType>("DMsgType");
    qRegisterMetaType<DMsgState>("DMsgState");
}

QString User::resultMessage(int code)
{
    return lookupOrInsertEmpty(resultMessages, code);
}

QString User::viewName(int viewID)
{
    return lookupOrInsertEmpty(viewNames, viewID);
}

// The one API client of the process.
User g_user;
