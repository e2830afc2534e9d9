/*
 * Translates mode-switch positions to and from wire codes, and carries the unit's state between
 * memory and a directory holding one JSON file and up to two binary images. save() writes whatever
 * toJson() builds, but load() takes back only the lock settings and the firmware version with its
 * form. The remaining keys show derived values, the panel and image sizes to a reader of the file,
 * so editing them changes nothing on the next load.
 */
#include "UnitState.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <array>

namespace vx::sim {

namespace {
constexpr std::array<int, 8> kCodeOfPosition = {2, 10, 6, 14, 0, 8, 4, 12};

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result of write() needs no check: QSaveFile remembers a write error and commit() then
    // returns false, leaving the previous file in place.
    file.write(bytes);
    return file.commit();
}
} // namespace

int modeSwitchCode(int position)
{
    // The range check keeps negative and large positions out of the table. Position 7 takes the
    // fallback, which equals the table's last entry, so both directions agree.
    return position >= 0 && position <= 6 ? kCodeOfPosition[position] : 12;
}

int modeSwitchPosition(int code)
{
    // The codes are distinct, so at most one position matches: 14 gives 3, while 5 matches nothing
    // and gives 7.
    for (int p = 0; p < int(kCodeOfPosition.size()); ++p)
        if (kCodeOfPosition[p] == code)
            return p;
    return 7;
}

// Shortens only when both dropped digit pairs are "00", so no information is lost: "0001.0003"
// becomes "01.03", but "0100.0003" stays long.
QString UnitState::reportedVersion() const
{
    // Short form "xx.yy" keeps the last two digits of major and minor.
    if (shortVersionForm && firmwareVersion.size() == 9 && firmwareVersion.startsWith(QLatin1String("00"))
        && firmwareVersion.mid(5, 2) == QLatin1String("00"))
        return firmwareVersion.mid(2, 2) + QLatin1Char('.') + firmwareVersion.mid(7, 2);
    return firmwareVersion;
}

QJsonObject UnitState::toJson() const
{
    QJsonObject o;
    o[QStringLiteral("lock")] = lock;
    o[QStringLiteral("modeSwitch")] = storedModeSwitch;
    o[QStringLiteral("modeSwitchCode")] = modeSwitchCode(storedModeSwitch);
    o[QStringLiteral("leftLevel")] = storedLeftLevel;
    o[QStringLiteral("rightLevel")] = storedRightLevel;
    o[QStringLiteral("panelModeSwitch")] = panelModeSwitch;
    o[QStringLiteral("panelLeftLevel")] = panelLeftLevel;
    o[QStringLiteral("panelRightLevel")] = panelRightLevel;
    o[QStringLiteral("reportedModeSwitch")] = reportedModeSwitch();
    o[QStringLiteral("runningConfiguration")] = runningConfiguration();
    o[QStringLiteral("firmwareVersion")] = firmwareVersion;
    o[QStringLiteral("firmwareVersionReported")] = reportedVersion();
    o[QStringLiteral("firmwareVersionForm")] = shortVersionForm ? QStringLiteral("short") : QStringLiteral("long");
    o[QStringLiteral("filterImageBytes")] = filterImage.size();
    o[QStringLiteral("firmwareImageBytes")] = firmwareImage.size();
    return o;
}

bool UnitState::load(const QString& dir, QString* error)
{
    const QDir d(dir);
    QFile json(d.filePath(QStringLiteral("unit.json")));
    if (json.exists()) {
        if (!json.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("cannot read %1").arg(json.fileName());
            return false;
        }
        QJsonParseError parseError;
        const QJsonObject o = QJsonDocument::fromJson(json.readAll(), &parseError).object();
        // Returning here, before the first assignment, leaves every field as it was when the JSON
        // is malformed.
        if (parseError.error != QJsonParseError::NoError) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(json.fileName(), parseError.errorString());
            return false;
        }
        // Kept unmasked, because effectiveLock() treats anything but 1 and 2 as unlocked.
        lock = o.value(QStringLiteral("lock")).toInt(lock);
        // A missing key keeps the current value. The mask bounds hand-edited numbers to 0..7, so 9
        // becomes 1.
        storedModeSwitch = o.value(QStringLiteral("modeSwitch")).toInt(storedModeSwitch) & 7;
        storedLeftLevel = o.value(QStringLiteral("leftLevel")).toInt(storedLeftLevel) & 0xFF;
        storedRightLevel = o.value(QStringLiteral("rightLevel")).toInt(storedRightLevel) & 0xFF;
        const QString version = o.value(QStringLiteral("firmwareVersion")).toString();
        if (version.size() == 9)
            firmwareVersion = version;
        // Unlike the settings above, a missing key here resets the form to long.
        shortVersionForm = o.value(QStringLiteral("firmwareVersionForm")).toString() == QLatin1String("short");
    }
    QFile filter(d.filePath(QStringLiteral("filter.bin")));
    if (filter.exists() && filter.open(QIODevice::ReadOnly))
        filterImage = filter.readAll();
    QFile firmware(d.filePath(QStringLiteral("firmware.bin")));
    if (firmware.exists() && firmware.open(QIODevice::ReadOnly))
        firmwareImage = firmware.readAll();
    return true;
}

bool UnitState::save(const QString& dir, QString* error) const
{
    const QDir d(dir);
    if (!d.exists() && !QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(dir);
        return false;
    }
    bool ok = true;
    // An empty image writes nothing, so a filter.bin already in the directory stays. Calling
    // writeFile() before "&& ok" means one failure does not stop the later files from being tried.
    if (!filterImage.isEmpty())
        ok = writeFile(d.filePath(QStringLiteral("filter.bin")), filterImage) && ok;
    if (!firmwareImage.isEmpty())
        ok = writeFile(d.filePath(QStringLiteral("firmware.bin")), firmwareImage) && ok;
    ok = writeFile(d.filePath(QStringLiteral("unit.json")), QJsonDocument(toJson()).toJson()) && ok;
    if (!ok && error)
        *error = QStringLiteral("cannot write the state files in %1").arg(dir);
    return ok;
}

} // namespace vx::sim
