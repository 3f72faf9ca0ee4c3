// The identity of the model bundle this engine serves and the artefact format it reads.
#pragma once

#include <string_view>

namespace tandura::engine {

inline constexpr std::string_view bundle_version = "final-v1";
inline constexpr std::string_view artifact_version = "2.0.0";

}  // namespace tandura::engine
