#pragma once
// The operator's own preferences of the windows, kept between runs for each user and
// never in a settings file: the recent files, the response plots' frequency axis, and
// the like. Stored as an INI file, $XDG_CONFIG_HOME/vorantix/vorantix4.conf (default
// ~/.config/vorantix/vorantix4.conf), whose path is worked out again at every call, so
// a test that points XDG_CONFIG_HOME at a folder of its own gets preferences of its own.
//
// Keys are named next to the code that uses them (one constant per key). A value that
// cannot be read gives the fallback; a preference that cannot be written is simply not
// kept (it is never worth a message).

#include <QString>
#include <QStringList>
#include <QVariant>

namespace vx::preferences {

// The file the preferences live in.
QString filePath();

QVariant value(const QString& key, const QVariant& fallback = {});
void setValue(const QString& key, const QVariant& value);
void remove(const QString& key);

// A most-recent-first list of at most `limit` entries: `entry` moves to the front (an
// equal entry further down goes), the oldest beyond `limit` drop off.
QStringList pushRecent(const QString& key, const QString& entry, int limit);

}  // namespace vx::preferences
