/*
 * Keeps one process-wide path of extra roots, taken from the deployment setting on first use, and
 * attaches it to https requests; a replaced path affects later apply calls only, and an empty one
 * sets no attribute.
 */
#include "TlsPolicy.h"

#include "CurlNetworkManager.h"
#include "Deployment.h"

#include <QNetworkRequest>
#include <QString>

namespace {
QString &deployed()
{
    static QString file = Deployment::get().extraCaCertsFile;
    return file;
}
} // namespace

void TlsPolicy::apply(QNetworkRequest &request)
{
    if (request.url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return;
    if (!deployed().isEmpty())
        request.setAttribute(CurlNetworkManager::ExtraRootsAttribute, deployed());
}

QString TlsPolicy::extraRootsFile()
{
    return deployed();
}

void TlsPolicy::useExtraRoots(const QString &extraCaFile)
{
    deployed() = extraCaFile;
}
