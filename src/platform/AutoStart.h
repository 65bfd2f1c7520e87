#pragma once

#include <QString>

// Whether the program starts when the user logs in. On Linux this is an XDG
// autostart entry, "<config home>/autostart/zonary.desktop", where the config home
// is $XDG_CONFIG_HOME or ~/.config. On Windows it is a value of the per-user Run
// key named after the application, holding the executable's path.
class AutoStart
{
public:
    // True when the entry exists and is not marked hidden or disabled.
    static bool isEnabled();
    // Writes the entry (starting this executable, where it is installed or built,
    // under the menu entry's name and icon) or removes it; false when the file
    // could not be written or removed.
    static bool setEnabled(bool enabled);
    // The full path of the entry.
    static QString entryPath();
    // The entry's contents for an executable path, with the path quoted and escaped
    // as the Desktop Entry format asks.
    static QByteArray entryContents(const QString &executablePath);
};
