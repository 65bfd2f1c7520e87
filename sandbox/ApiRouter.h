#pragma once

#include "ApiCall.h"
#include "ApiReply.h"

#include <QHash>
#include <QString>
#include <functional>

// Maps API paths to their handlers. Signed routes are only reached after the
// signature check has named the account.
class ApiRouter
{
public:
    using Handler = std::function<ApiReply(ApiCall &)>;
    struct Route
    {
        Handler handler;
        bool needsSignature = true;
    };

    void addSigned(const QString &path, Handler handler)
    {
        m_routes.insert(path, { std::move(handler), true });
    }
    void addOpen(const QString &path, Handler handler)
    {
        m_routes.insert(path, { std::move(handler), false });
    }
    const Route *find(const QString &path) const
    {
        const auto it = m_routes.constFind(path);
        return it == m_routes.constEnd() ? nullptr : &it.value();
    }

private:
    QHash<QString, Route> m_routes;
};
