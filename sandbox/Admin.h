#pragma once

#include <QStringList>

// Small maintenance commands that run against the store of a sandbox, also while it
// is serving:
//   create-account --email E --password P [--api-access on|off]
//                  [--require-device-approval on|off] [--domain-limit N]
//   set-password --email E --password P
//   approve-device --email E --cpuid C [--hostname H] [--revoke]
//   api-access --email E on|off
//   require-device-approval --email E on|off
//   add-message --email E --title T [--content C] [--kind notification|news|announcement] [--url U] [--read]
//   mint-wx-code --email E [--state S] [--ttl S]  (prints code=<one-time WeChat code>)
//   add-record --email E --domain D --value V [--host H] [--type T] [--ttl N] [--view N]  (prints record=)
//   set-record-value --email E --domain D --record ID --value V
//   qr-scan | qr-cancel [--uuid U], qr-confirm --email E [--uuid U], qr-expire [--uuid U] [--status N]
//   set-app-version --code C [--name N] [--info I] [--url U]
// Every command takes --db FILE. Exit code 0 on success, 1 on failure, 2 on bad usage.
namespace Admin {
int run(const QStringList &args);
} // namespace Admin
