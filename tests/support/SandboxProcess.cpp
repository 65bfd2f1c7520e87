#include "SandboxProcess.h"

#include "CurlNetworkManager.h"
#include "User.h"

#include <QElapsedTimer>
#include <QFile>

namespace {
// Generous bounds: a start waits for a condition and usually takes a fraction of
// a second, but seeding on a loaded machine (tests run in parallel) takes longer.
constexpr int StartTimeoutMs = 90000;
constexpr int AdminTimeoutMs = 90000;
} // namespace

SandboxProcess::SandboxProcess(const QString &seed, const QStringList &extraArgs)
    : m_seed(seed)
    , m_extraArgs(extraArgs)
{
    m_process.setProgram(QStringLiteral(ZONARY_SANDBOX_BIN));
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

SandboxProcess::~SandboxProcess()
{
    stop();
}

QString SandboxProcess::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString SandboxProcess::dbPath() const
{
    return m_dbPath.isEmpty() ? m_dir.filePath(QStringLiteral("sandbox.db")) : m_dbPath;
}

QString SandboxProcess::log() const
{
    QFile file(m_dir.filePath(QStringLiteral("requests.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

bool SandboxProcess::start()
{
    if (!m_dir.isValid() || m_process.state() != QProcess::NotRunning)
        return false;
    QStringList args { QStringLiteral("--db"),   dbPath(),
                       QStringLiteral("--port"), QStringLiteral("0"),
                       QStringLiteral("--seed"), m_seed,
                       QStringLiteral("--log"),  m_dir.filePath(QStringLiteral("requests.log")) };
    m_process.setArguments(args + m_extraArgs);
    m_process.start(QIODevice::ReadOnly);
    if (!m_process.waitForStarted(StartTimeoutMs))
        return false;

    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < StartTimeoutMs) {
        while (m_process.canReadLine()) {
            if (readStartupLine(QString::fromUtf8(m_process.readLine()).trimmed()))
                return true;
        }
        if (m_process.state() == QProcess::NotRunning)
            return false;
        m_process.waitForReadyRead(100);
    }
    return false;
}

// Takes one line of start-up output; true when everything start() waits for is known.
bool SandboxProcess::readStartupLine(const QString &line)
{
    m_startupOutput += line + QLatin1Char('\n');
    if (line.startsWith(QLatin1String("port=")))
        m_port = line.mid(5).toUShort();
    else if (line.startsWith(QLatin1String("demo-email=")))
        m_demoEmail = line.mid(11);
    else if (line.startsWith(QLatin1String("demo-password=")))
        m_demoPassword = line.mid(14);
    else if (line.startsWith(QLatin1String("tls-port=")))
        m_tlsPort = line.mid(9).toUShort();
    else if (line.startsWith(QLatin1String("tls-ca=")))
        m_tlsCa = line.mid(7);
    const bool ownCa = m_extraArgs.contains(QLatin1String("--tls-port"))
        && !m_extraArgs.contains(QLatin1String("--tls-cert"));
    if (m_port == 0 || (m_extraArgs.contains(QLatin1String("--tls-port")) && m_tlsPort == 0)
        || (ownCa && m_tlsCa.isEmpty()))
        return false;
    // The demo, large, zone, bulk and search seeds all print the account after the
    // port line.
    if (m_seed == QLatin1String("demo") || m_seed.startsWith(QLatin1String("large:"))
        || m_seed.startsWith(QLatin1String("records:")) || m_seed.startsWith(QLatin1String("bulk:"))
        || m_seed.startsWith(QLatin1String("search:")))
        return !m_demoEmail.isEmpty() && !m_demoPassword.isEmpty();
    return true;
}

int SandboxProcess::admin(const QStringList &args, QString *output)
{
    QProcess process;
    process.setProgram(QStringLiteral(ZONARY_SANDBOX_BIN));
    process.setArguments(args + QStringList { QStringLiteral("--db"), dbPath() });
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForFinished(AdminTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

// A clean stop ends with exit code 0; anything else (a sanitizer report, a crash,
// a hang on shutdown) is a fault of the sandbox that must not go unnoticed.
void SandboxProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Each connection the client keeps open holds one of the sandbox's workers
    // until the sandbox's idle timeout, 5 s, and its shutdown waits for them.
    if (auto *manager = qobject_cast<CurlNetworkManager *>(&g_user.networkManager()))
        manager->closeIdleConnections();
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished();
        qFatal("zonary-sandbox did not stop on SIGTERM");
    }
    if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0)
        qFatal("zonary-sandbox ended with exit code %d", m_process.exitCode());
}
