// JSON reading that refuses what a lenient reader would let through:
// repeated keys at any level (besides malformed text and trailing data).
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "editor/core/error.h"

namespace editor
{

/// Parses one JSON value; a repeated key fails with "duplicate field `{}`".
Result<nlohmann::ordered_json> parse_json_strict(std::string_view text);

} // namespace editor
