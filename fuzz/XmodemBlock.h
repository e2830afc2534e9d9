#pragma once
// A well-formed XMODEM block built from fuzz input (block number, then up to 128 payload
// bytes, zero-filled), so the receiver targets reach the states past the header checks.

#include "FuzzSupport.h"

#include "sim/XmodemReceiver.h"

#include <QByteArray>

#include <cstdint>

namespace vx::fuzz {

inline QByteArray WellFormedBlock(Input& input)
{
    const int number = input.byte();
    QByteArray block;
    block.append(sim::kSoh).append(char(number)).append(char(255 - number));
    QByteArray payload = input.take(sim::kXmodemDataSize).toByteArray();
    payload.resize(sim::kXmodemDataSize, '\0');
    uint8_t sum = 0;
    for (char b : payload)
        sum = uint8_t(sum + uint8_t(b));
    block += payload;
    block.append(char(sum));
    return block;
}

}  // namespace vx::fuzz
