/*
 * Reads and writes preferences through a QSettings object created for each call; the writers sync
 * before returning, so a later call sees the new value.
 */
#include "Preferences.h"

#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace vx::preferences {

namespace {

std::unique_ptr<QSettings> open()
{
    return std::make_unique<QSettings>(filePath(), QSettings::IniFormat);
}

}  // namespace

QString filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/vorantix/vorantix4.conf");
}

QVariant value(const QString& key, const QVariant& fallback)
{
    return open()->value(key, fallback);
}

void setValue(const QString& key, const QVariant& value)
{
    // Held in a variable so that the change and the sync reach the same object.
    const auto settings = open();
    settings->setValue(key, value);
    settings->sync();
}

void remove(const QString& key)
{
    const auto settings = open();
    settings->remove(key);
    settings->sync();
}

QStringList pushRecent(const QString& key, const QString& entry, int limit)
{
    QStringList list = value(key).toStringList();
    list.removeAll(entry);
    list.prepend(entry);
    // With limit 2, pushing c onto [b, a] gives [c, b, a], cut here to [c, b].
    while (list.size() > limit)
        list.removeLast();
    setValue(key, list);
    return list;
}

}  // namespace vx::preferences
