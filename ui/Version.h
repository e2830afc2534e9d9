#pragma once
// The configuration program's version facts.

namespace vx {

inline constexpr char kProgramTitle[] = "Vorantix IV";
inline constexpr char kVersionText[] = "1.3.3";

}  // namespace vx
