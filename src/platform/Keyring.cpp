#include "Keyring.h"

#include "Clock.h"

#include <QEventLoop>
#include <memory>
#include <qt5keychain/keychain.h>

namespace Keyring {

namespace {

const QString ServiceName = QStringLiteral("Zonary");

// Starts the job (made with new) and waits for it or the deadline. Returns the
// job once it has finished, for the caller to read and delete; a job that
// outlives the deadline deletes itself when it finishes at last, and the
// result is null.
template <typename JobType> std::unique_ptr<JobType> run(JobType *job)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    bool finished = false;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&]() {
        finished = true;
        loop.quit();
    });
    ClockTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &ClockTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(TimeoutMs);
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();
    QObject::disconnect(job, nullptr, &loop, nullptr);
    if (!finished) {
        job->setAutoDelete(true);
        return nullptr;
    }
    return std::unique_ptr<JobType>(job);
}

template <typename JobType> Status statusOf(const std::unique_ptr<JobType> &job)
{
    if (!job)
        return Status::Unavailable;
    switch (job->error()) {
    case QKeychain::NoError:
        return Status::Done;
    case QKeychain::EntryNotFound:
        return Status::NotFound;
    default:
        return Status::Unavailable;
    }
}

} // namespace

Status store(const QString &account, const QByteArray &secret)
{
    auto *job = new QKeychain::WritePasswordJob(ServiceName);
    job->setKey(account);
    job->setTextData(QString::fromUtf8(secret));
    return statusOf(run(job));
}

Status load(const QString &account, QByteArray &secret)
{
    auto *job = new QKeychain::ReadPasswordJob(ServiceName);
    job->setKey(account);
    const auto finished = run(job);
    const Status status = statusOf(finished);
    if (status == Status::Done)
        secret = finished->textData().toUtf8();
    return status;
}

Status forget(const QString &account)
{
    auto *job = new QKeychain::DeletePasswordJob(ServiceName);
    job->setKey(account);
    const Status status = statusOf(run(job));
    return status == Status::NotFound ? Status::Done : status;
}

} // namespace Keyring
