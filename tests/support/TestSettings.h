#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

// Keeps a test away from the user's real settings: the per-user settings store
// and the standard locations point into a temporary directory for the lifetime
// of the object, and the program's store QSettings("Zonary", "zonary") starts
// empty. Create it before the code under test first touches QSettings.
//
// The desktop keyring is kept away too: unless asked for the session's keyring
// (a test that runs inside its own D-Bus session with its own Secret Service),
// the session bus address points nowhere, so no keyring answers and remembered
// passwords stay in the settings file.
class TestSettings
{
public:
    enum class Keyring {
        None,
        Session,
    };

    explicit TestSettings(Keyring keyring = Keyring::None);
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
    QByteArray previousBus;
    bool hadBus = false;
};
