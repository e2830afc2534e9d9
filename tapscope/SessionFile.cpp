#include "SessionFile.h"

#include "TapscopeTexts.h"

#include <QFile>

#include <optional>

namespace vx::tapscope {
namespace {

constexpr int kMinPort = 1;
constexpr int kMaxPort = 9;
constexpr qint64 kMaxItemLine = 4096;  // longer than any item the writer produces

// One item per line: a text item stands between double quotes, other items end at
// the line end (or at a comma, as the item reader of the settings file allows).
std::optional<QByteArray> readItem(QIODevice& file)
{
    if (file.atEnd())
        return std::nullopt;
    QByteArray line = file.readLine(kMaxItemLine);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    line = line.trimmed();
    if (line.startsWith('"')) {
        const qsizetype close = line.indexOf('"', 1);
        return close < 0 ? line.mid(1) : line.mid(1, close - 1);
    }
    const qsizetype comma = line.indexOf(',');
    return comma < 0 ? line : line.left(comma).trimmed();
}

}  // namespace

SessionPort ReadSessionPort(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ReadSessionPort(file);
}

SessionPort ReadSessionPort(QIODevice& file)
{
    SessionPort result;
    const std::optional<QByteArray> signature = readItem(file);
    if (!signature)
        return result;
    if (*signature != text::kSessionSignature) {
        result.port = 0;
        result.notValidFile = true;
        return result;
    }
    const std::optional<QByteArray> portItem = readItem(file);
    if (!portItem)
        return result;
    bool ok = false;
    const short port = portItem->toShort(&ok);  // a 16-bit integer item
    if (ok && port >= kMinPort && port <= kMaxPort)
        result.port = port;
    return result;
}

}  // namespace vx::tapscope
