/*
 * Supplies the Chinese message text for a numeric result code from a fixed table.
 */
#include "ResultCode.h"

#include <QHash>

namespace ResultCode {

// The text alone is not always a whole message: the one for TtlTooLow stops where a number
// belongs, and RecordRules::message() appends the plan's floor, so a floor of 600 puts "600" at
// the end.
QString text(int code)
{
    // Built on the first call and only read afterwards; the language guarantees a single
    // initialisation even if several threads arrive together. The text for RecordTooLong spells
    // out 255, so it has to change together with RecordRules::MaxTxtBytes.
    static const QHash<int, QString> texts {
        { Ok, QStringLiteral("成功") },
        { BadApiKey, QStringLiteral("非法的API Key") },
        { Failed, QStringLiteral("失败") },
        { BadParameter, QStringLiteral("非法参数") },
        { WrongCredentials, QStringLiteral("用户邮箱或密码有误") },
        { ApiAccessOff, QStringLiteral("您的账户未开启API Key, API接口无法使用") },
        { TooManyFailures,
          QStringLiteral("您的账户连续校验错误超过系统设置, 暂时不允许登陆,30分钟后将自动解锁") },
        { EmailInvalid, QStringLiteral("email地址不能为空,不能出现空格,且长度不能大于64个字符") },
        { EmailFormat, QStringLiteral("Email地址格式不正确") },
        { EmailExists, QStringLiteral("该Email地址已经存在") },
        { PasswordBlank, QStringLiteral("密码不能含有空格") },
        { PasswordMismatch, QStringLiteral("两次输入的密码不一致,请重新输入") },
        { PasswordTooLong, QStringLiteral("密码超过系统限制32个字符") },
        { PasswordTooShort, QStringLiteral("密码长度不得少于6个字符") },
        { BadMessageState, QStringLiteral("请输入正确的站内消息状态！") },
        { DevicePending, QStringLiteral("当前设备尚未授权") },
        { DomainInvalid, QStringLiteral("域名无效") },
        { DomainDuplicate, QStringLiteral("您已经添加过该域名") },
        { DomainTaken, QStringLiteral("域名已被其他用户添加,请联系客服") },
        { DomainMissing, QStringLiteral("域名不存在") },
        { DomainLocked, QStringLiteral("该域名处于锁定状态") },
        { MonthsMissing, QStringLiteral("您还没选择要升级/续费服务的月数！") },
        { DomainIdMissing, QStringLiteral("请指定域名ID！") },
        { SuffixUnsupported, QStringLiteral("系统不支持该域名后缀") },
        { DomainLimit, QStringLiteral("域名数量超过您所在用户组限制") },
        { DomainTooLong, QStringLiteral("域名长度超过65个字节") },
        { DomainSyntax, QStringLiteral("域名格式错误") },
        { DomainReserved, QStringLiteral("保留域名") },
        { PlanMissing, QStringLiteral("请指定nsGroupID") },
        { RecordType, QStringLiteral("记录类型不存在") },
        { RecordHost, QStringLiteral("主机头格式错误") },
        { RecordValue, QStringLiteral("记录值格式错误") },
        { RecordTooLong, QStringLiteral("记录值长度超过255") },
        { WildcardUnsupported, QStringLiteral("当前套餐不支持泛解析") },
        { LineUnknown, QStringLiteral("线路不存在") },
        { RecordConflict, QStringLiteral("解析记录已存在或者存在相同主机头，相同线路的A记录或者CNAME记录") },
        { RecordMissing, QStringLiteral("解析记录不存在") },
        { NewRecordType, QStringLiteral("新的记录类型不存在") },
        { RecordValueEmpty, QStringLiteral("记录值不为空") },
        { RecordAddress, QStringLiteral("IP格式有误") },
        { TtlTooLow, QStringLiteral("当前版本限制TTL最小必须是") },
        { PlanUnknown, QStringLiteral("服务ID对应的服务套餐不存在") },
        { BadVerifier, QStringLiteral("验证串有误") },
    };
    // A code without an entry gives an empty string and no error, so a new code needs its line in
    // the table or replies that use this text will carry a blank message.
    return texts.value(code);
}

} // namespace ResultCode
