/*
 * Parses JSON text into an ordered document and refuses it if an object repeats a key. While the
 * parser runs, a callback keeps one set of keys for each open level and notes the first repeat.
 * That repeat is reported only after parsing succeeds, so malformed text gets the parser's own
 * message instead.
 */
#include "editor/core/strict_json.h"

#include <set>
#include <string>
#include <vector>

namespace editor
{

Result<nlohmann::ordered_json> parse_json_strict(std::string_view text)
{
    using nlohmann::ordered_json;
    std::vector<std::set<std::string>> seen;
    std::string duplicate;
    auto callback = [&](int, ordered_json::parse_event_t event, ordered_json &parsed) {
        switch (event) {
        case ordered_json::parse_event_t::object_start:
        case ordered_json::parse_event_t::array_start:
            // Arrays get a set too, though it stays empty, so that each end event pops what its
            // start event pushed.
            seen.emplace_back();
            break;
        case ordered_json::parse_event_t::object_end:
        case ordered_json::parse_event_t::array_end:
            if (!seen.empty()) seen.pop_back();
            break;
        case ordered_json::parse_event_t::key:
            if (!seen.empty() && !seen.back().insert(parsed.get<std::string>()).second &&
                duplicate.empty())
                duplicate = parsed.get<std::string>();
            break;
        default:
            break;
        }
        return true;
    };
    ordered_json value;
    try {
        value = ordered_json::parse(text.begin(), text.end(), callback);
    } catch (const ordered_json::exception &e) {
        return Error(e.what());
    }
    if (!duplicate.empty()) return Error("duplicate field `" + duplicate + "`");
    return value;
}

} // namespace editor
