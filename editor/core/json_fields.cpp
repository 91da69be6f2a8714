/*
 * Turns one JSON value into an int64_t, reading unsigned and signed numbers apart, and throws
 * `JsonFieldError` for a refusal.
 */
#include "editor/core/json_fields.h"

namespace editor::json_fields
{

int64_t integer(const nlohmann::ordered_json &v, std::string_view key, int64_t min, int64_t max)
{
    bool fits = false;
    int64_t n = 0;
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        // Compared as uint64_t, so a value above INT64_MAX is refused before the cast could change
        // it; a negative max admits none.
        fits = max >= 0 && u <= static_cast<uint64_t>(max);
        n = fits ? static_cast<int64_t>(u) : 0;
    } else if (v.is_number_integer()) {
        n = v.get<int64_t>();
        fits = n >= min && n <= max;
    } else {
        throw JsonFieldError{"invalid type for `" + std::string(key) + "`: expected an integer"};
    }
    if (!fits) {
        throw JsonFieldError{"invalid value for `" + std::string(key) +
                             "`: expected an integer from " + std::to_string(min) + " to " +
                             std::to_string(max)};
    }
    return n;
}

} // namespace editor::json_fields
