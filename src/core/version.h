// The product's name and version, and what identifies this build.
#pragma once

#include <string_view>

inline constexpr std::string_view PRODUCT_NAME = "Tarnwright";
inline constexpr std::string_view PRODUCT_VERSION = "4.04";

// "commit 1a2b3c4d5e6f" (with "-dirty" when the tree had local changes) for
// a build from a git checkout, else "built YYYY-MM-DD".
std::string_view build_identity();
