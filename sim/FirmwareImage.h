// The virtual unit's firmware image format (the firmware file's bytes 20..end,
// the program leaves the image to the unit). Made by scripts/make_firmware.py.
//
// Offset  Size  Content
//   0      4    "VXFW"
//   4      1    format 1
//   5      3    0
//   8      9    version text "00??.00??"
//  17      7    0
//  24      4    payload length L, unsigned 32-bit little-endian
//  28      4    CRC-32 (IEEE 802.3, as zlib.crc32) of the payload
//  32     32    description, ASCII, zero padded
//  64      L    payload
//  64+L   ...   fill to the image length (a multiple of 128 bytes), not checked
#pragma once

#include <QByteArray>
#include <QString>

namespace vx::sim {

constexpr int kFirmwareHeaderSize = 64;
inline const QByteArray kFirmwareMagic = "VXFW";

struct FirmwareCheck {
    bool ok = false;
    QString error;
    QString version; // long form "00??.00??"
};

FirmwareCheck checkFirmwareImage(const QByteArray& image);

quint32 crc32(const QByteArray& data);

// 32-bit sum of all bytes, the checksum the unit reports after a transfer.
quint32 byteSum(const QByteArray& data);

} // namespace vx::sim
