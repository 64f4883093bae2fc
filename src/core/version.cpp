// What identifies this build; the build writes tavik_build_id.h on every run
// and touches it only when the identity changed.
#include "core/version.h"

#include "tavik_build_id.h"

std::string_view build_identity() { return TAVIK_BUILD_ID; }
