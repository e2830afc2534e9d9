/*
 * Checks a firmware image and provides the two checksums used on transferred data. The checks
 * build on each other: the header must be complete before its fields are read, and the payload
 * length must fit before the CRC runs over it. The version is handed out only when everything has
 * passed.
 */
#include "FirmwareImage.h"

#include "UnitOptions.h"

#include <array>

namespace vx::sim {

namespace {
quint32 u32(const QByteArray& b, int at)
{
    return quint32(quint8(b.at(at))) | (quint32(quint8(b.at(at + 1))) << 8)
        | (quint32(quint8(b.at(at + 2))) << 16) | (quint32(quint8(b.at(at + 3))) << 24);
}
} // namespace

// Takes one table step per byte; the table is built on the first call. Empty data gives 0, and the
// ASCII text "123456789" gives 0xCBF43926.
quint32 crc32(const QByteArray& data)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t {};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data)
        crc = table[(crc ^ quint8(ch)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

quint32 byteSum(const QByteArray& data)
{
    quint32 sum = 0;
    // Bytes count as 0 to 255, so 0xFF adds 255, not -1. The sum wraps at 2^32.
    for (char ch : data)
        sum += quint8(ch);
    return sum;
}

FirmwareCheck checkFirmwareImage(const QByteArray& image)
{
    FirmwareCheck check;
    if (image.size() < kFirmwareHeaderSize) {
        check.error = QStringLiteral("image of %1 bytes is shorter than its header").arg(image.size());
        return check;
    }
    if (!image.startsWith(kFirmwareMagic) || quint8(image.at(4)) != 1) {
        check.error = QStringLiteral("no \"VXFW\" format 1 header");
        return check;
    }
    const QString version = QString::fromLatin1(image.mid(8, 9));
    if (!isLongVersion(version)) {
        check.error = QStringLiteral("version text \"%1\" is not 00??.00??").arg(version);
        return check;
    }
    const quint32 length = u32(image, 24);
    // The header size is taken off the image side because adding it to a length near 2^32 would
    // wrap. A 192-byte image allows at most 128 payload bytes.
    if (length > quint32(image.size() - kFirmwareHeaderSize)) {
        check.error = QStringLiteral("payload length %1 runs past the image end").arg(length);
        return check;
    }
    const quint32 expected = u32(image, 28);
    const quint32 actual = crc32(image.mid(kFirmwareHeaderSize, int(length)));
    if (expected != actual) {
        check.error = QStringLiteral("payload CRC-32 0x%1, header says 0x%2")
                          .arg(actual, 8, 16, QLatin1Char('0'))
                          .arg(expected, 8, 16, QLatin1Char('0'));
        return check;
    }
    check.ok = true;
    check.version = version;
    return check;
}

} // namespace vx::sim
