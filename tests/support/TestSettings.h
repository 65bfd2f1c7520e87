#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

// Keeps a test away from the user's real settings: the per-user settings store
// and the standard locations point into a temporary directory for the lifetime
// of the object, and the program's store QSettings("Zonary", "zonary") starts
// empty. Create it before the code under test first touches QSettings.
class TestSettings
{
public:
    TestSettings();
    ~TestSettings();
    TestSettings(const TestSettings &) = delete;
    TestSettings &operator=(const TestSettings &) = delete;

    QString directory() const { return dir.path(); }

    // Shortcuts to the program's store.
    void setValue(const QString &key, const QVariant &value);
    QVariant value(const QString &key) const;
    bool contains(const QString &key) const;
    void clear();

private:
    QTemporaryDir dir;
    QByteArray previousConfigHome;
    bool hadConfigHome = false;
};
