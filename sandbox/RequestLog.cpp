/*
 * Appends lines to a file or stdout, holding a mutex so that threads do not mix their output and
 * flushing after each line.
 */
#include "RequestLog.h"

RequestLog::~RequestLog()
{
    if (m_file)
        std::fclose(m_file);
}

bool RequestLog::openFile(const QString &path)
{
    m_file = std::fopen(path.toLocal8Bit().constData(), "a");
    return m_file != nullptr;
}

void RequestLog::write(const QString &line)
{
    const QByteArray text = line.toUtf8() + '\n';
    std::lock_guard<std::mutex> guard(m_mutex);
    std::FILE *out = m_file ? m_file : stdout;
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), out);
    std::fflush(out);
}
