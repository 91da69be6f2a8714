// Typed reads of JSON values for the editor's documents: integers within a
// field's range, arrays of fixed length. A refusal is thrown as
// `JsonFieldError` and turned into an error value by the document's reader.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace editor::json_fields
{

struct JsonFieldError {
    std::string message;
};

/// An integer in min..max (no fractions, no other types).
int64_t integer(const nlohmann::ordered_json &v, std::string_view key, int64_t min, int64_t max);

/// An array of exactly N integers in min..max.
template <typename T, size_t N>
std::array<T, N> integers(const nlohmann::ordered_json &v, std::string_view key, int64_t min,
                          int64_t max)
{
    if (!v.is_array() || v.size() != N) {
        throw JsonFieldError{"invalid length for `" + std::string(key) +
                             "`: expected an array of length " + std::to_string(N)};
    }
    std::array<T, N> out{};
    for (size_t i = 0; i < N; ++i)
        out[i] = static_cast<T>(integer(v[i], key, min, max));
    return out;
}

} // namespace editor::json_fields
