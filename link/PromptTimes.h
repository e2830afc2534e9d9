#pragma once
// Retries and waits of the unit's update prompts, the same for the filter upload and
// the firmware update: the first question, and the "y" that confirms it.

#include <cstdint>

namespace vx {

constexpr int16_t kPromptRetries = 3;
constexpr int16_t kPromptTenths = 20;
constexpr int16_t kConfirmTenths = 30;

}  // namespace vx
