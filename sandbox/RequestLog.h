#pragma once

#include <QString>
#include <cstdio>
#include <mutex>

// Line-oriented output shared by the request threads: the start-up lines go to
// stdout, request lines to stdout or to the file given with --log.
class RequestLog
{
public:
    RequestLog() = default;
    ~RequestLog();
    RequestLog(const RequestLog &) = delete;
    RequestLog &operator=(const RequestLog &) = delete;

    // False when the file cannot be opened.
    bool openFile(const QString &path);
    void write(const QString &line);

private:
    std::FILE *m_file = nullptr;
    std::mutex m_mutex;
};
