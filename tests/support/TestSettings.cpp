/*
 * Redirects settings by changing process-wide state: environment variables, the standard paths'
 * test mode and the QSettings search paths. The constructor notes the old environment, redirects
 * and empties the store; the destructor empties it again and puts the two variables back. The
 * accessors open the store anew on each call.
 */
#include "TestSettings.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace {

QSettings programStore()
{
    return QSettings(QStringLiteral("Zonary"), QStringLiteral("zonary"));
}

} // namespace

// The old values are read before the body overwrites them. The flags are needed because qgetenv()
// returns an empty array both for an unset and for an empty variable.
TestSettings::TestSettings(Keyring keyring)
    : previousConfigHome(qgetenv("XDG_CONFIG_HOME"))
    , hadConfigHome(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
    , previousBus(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
    , hadBus(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
{
    if (keyring == Keyring::None)
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(dir.path()) + "/no-session-bus");
    QStandardPaths::setTestModeEnabled(true);
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    // QSettings caches its default paths on first use; setting them explicitly
    // also covers the case where that already happened.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    clear();
}

TestSettings::~TestSettings()
{
    clear();
    if (hadConfigHome)
        qputenv("XDG_CONFIG_HOME", previousConfigHome);
    else
        qunsetenv("XDG_CONFIG_HOME");
    if (hadBus)
        qputenv("DBUS_SESSION_BUS_ADDRESS", previousBus);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

void TestSettings::setValue(const QString &key, const QVariant &value)
{
    auto store = programStore();
    store.setValue(key, value);
    // Writes the change to the file now instead of at a later event loop pass.
    store.sync();
}

QVariant TestSettings::value(const QString &key) const
{
    return programStore().value(key);
}

bool TestSettings::contains(const QString &key) const
{
    return programStore().contains(key);
}

void TestSettings::clear()
{
    auto store = programStore();
    store.clear();
    store.sync();
}
