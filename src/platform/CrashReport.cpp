#include "CrashReport.h"

#include "PrivateFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMessageBox>
#include <limits>

QString crashDumpFileName(const QDateTime &localTime)
{
    return localTime.toString(QStringLiteral("HHmmss.zzz")) + QStringLiteral(".qcp");
}

QString crashApologyTitle()
{
    return QCoreApplication::translate("CrashHandler", "程序崩溃 ：（");
}

QString crashApologyText(const QString &errorCode)
{
    return QCoreApplication::translate("CrashHandler",
                                       "<FONT size=4><div><b>对于发生的错误，表示诚挚的歉意</b><br/></div>")
        + QCoreApplication::translate("CrashHandler", "<div>错误代码：%1</div><div></div></FONT>")
              .arg(errorCode);
}

void showCrashApology(const QString &errorCode)
{
    QMessageBox box(QMessageBox::Critical, crashApologyTitle(), crashApologyText(errorCode), QMessageBox::Ok);
    box.setTextFormat(Qt::RichText);
    box.exec();
}

bool writeCompressedDump(const QString &fileName, const char *data, qint64 size)
{
    // qCompress takes an int count; a dump beyond that cannot be stored in its format.
    if (size <= 0 || size > std::numeric_limits<int>::max())
        return false;
    const QByteArray packed = qCompress(reinterpret_cast<const uchar *>(data), int(size));
    if (packed.isEmpty())
        return false;
    // The dump holds the memory of the process, signing keys included.
    return PrivateFiles::write(fileName, packed);
}
