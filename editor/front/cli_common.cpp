// Shared pieces of the subcommands.
#include "editor/front/cli.h"

#include <iostream>

#include "editor/core/charset.h"

namespace cli
{

namespace
{

// Code points of UTF-8 text (bytes when it is not valid).
size_t Width(std::string_view text)
{
    // Counts code points rather than bytes, so "é" is 1 although it takes two bytes; text that
    // does not decode falls back to its byte count, so the padding functions get a number either
    // way.
    if (auto points = editor::charset::utf8_code_points(text)) return points->size();
    return text.size();
}

} // namespace

// [SECTION] Option values

std::optional<uint64_t> parse_decimal(std::string_view text)
{
    // Drops one sign at most: "+" alone ends up empty and is refused on the next line, and "++5"
    // fails the digit check.
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t d = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, because unsigned arithmetic would wrap silently. With
        // 1844674407370955161 read so far, a next digit 5 gives exactly UINT64_MAX and passes,
        // while a 6 lowers the limit to 1844674407370955160 and is refused.
        if (v > (UINT64_MAX - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

// Strips the minus sign, lets parse_decimal read the magnitude and then checks that against the
// range of the sign. Digits, emptiness and 64-bit overflow are thus handled in one place.
std::optional<int64_t> parse_signed_decimal(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
        // parse_decimal would accept the plus sign, so without this "-+5" would read as -5.
        if (!text.empty() && text[0] == '+') return std::nullopt;
    }
    std::optional<uint64_t> u = parse_decimal(text);
    if (!u) return std::nullopt;
    if (negative) {
        // The negative side reaches one further than the positive: a magnitude of
        // 9223372036854775808 is valid here, but it does not fit in an int64_t to be negated, so
        // INT64_MIN is returned directly.
        if (*u > static_cast<uint64_t>(INT64_MAX) + 1) return std::nullopt;
        return *u == static_cast<uint64_t>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<int64_t>(*u);
    }
    if (*u > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(*u);
}

namespace
{

// A number option kept as text by the parser (whose own number reading
// would take "010" as octal) and read here as plain decimal.
template <typename T, typename Parse>
CLI::Option *AddNumber(CLI::App *app, const std::string &name, std::optional<T> &target, T min,
                       T max, const std::string &help, Parse parse)
{
    // CLI11 takes an empty string from a validator as success and other text as the error message.
    // The lambda copies the limits and the parse function because it runs after AddNumber has
    // returned.
    CLI::Validator range(
        [min, max, parse](std::string &value) -> std::string {
            std::optional<T> v = parse(value);
            if (!v) return "invalid digit found in string: '" + value + "'";
            if (*v < min || *v > max)
                return value + " is not in " + std::to_string(min) + ".." + std::to_string(max);
            return {};
        },
        "");
    // The check runs before the callback, so the second parse of the same text yields a value. The
    // target is held by reference and must outlive the parsing; when the option is not given it
    // stays as it was.
    return app
        ->add_option_function<std::string>(
            name, [&target, parse](const std::string &value) { target = parse(value); }, help)
        ->check(range);
}

CLI::Validator Utf8Text()
{
    return CLI::Validator(
        [](std::string &value) -> std::string {
            return editor::charset::utf8_code_points(value) ? std::string() : "invalid UTF-8";
        },
        "");
}

} // namespace

CLI::Option *add_unsigned(CLI::App *app, const std::string &name, std::optional<uint64_t> &target,
                          uint64_t min, uint64_t max, const std::string &help)
{
    return AddNumber(app, name, target, min, max, help, parse_decimal);
}

CLI::Option *add_signed(CLI::App *app, const std::string &name, std::optional<int64_t> &target,
                        int64_t min, int64_t max, const std::string &help)
{
    return AddNumber(app, name, target, min, max, help, parse_signed_decimal);
}

CLI::Option *add_path(CLI::App *app, const std::string &name, std::optional<fs::path> &target,
                      const std::string &help)
{
    // Only emptiness is tested; whether the path exists is left to the command that uses it.
    CLI::Validator notEmpty(
        [](std::string &value) -> std::string {
            return value.empty() ? "a value is required" : std::string();
        },
        "");
    return app
        ->add_option_function<std::string>(
            name, [&target](const std::string &value) { target = fs::path(value); }, help)
        ->check(notEmpty);
}

CLI::Option *add_text(CLI::App *app, const std::string &name, std::optional<std::string> &target,
                      const std::string &help)
{
    return app
        ->add_option_function<std::string>(
            name, [&target](const std::string &value) { target = value; }, help)
        ->check(Utf8Text());
}

CLI::Option *add_texts(CLI::App *app, const std::string &name, std::vector<std::string> &target,
                       const std::string &help)
{
    // Each occurrence takes exactly one value. A vector option would otherwise go on collecting
    // the arguments after it, so in "--add-item 54 PATH" the path would be taken as a second item.
    return app->add_option(name, target, help)
        ->check(Utf8Text())
        ->allow_extra_args(false)
        ->take_all();
}

CLI::Option *add_flag(CLI::App *app, const std::string &name, bool &target, const std::string &help)
{
    // A repeated flag is a parse error.
    return app->add_flag(name, target, help)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

// [SECTION] Slots

Result<size_t> resolve_slot_index(const MemoryCardContainer &container,
                                  std::optional<uint64_t> slot)
{
    if (slot) {
        const uint64_t n = *slot;
        // Zero must be caught before the subtraction below, where the unsigned n - 1 would wrap to
        // a huge index.
        if (n == 0 || n > 15)
            return Error("Slot number must be between 1 and 15 (got " + std::to_string(n) + ")");
        // The message names the slot both ways: number 3 is looked up at index 2 and shown as "3
        // (C)".
        if (!container.slots[n - 1]) {
            return Error("Slot " + std::to_string(n) + " (" +
                         std::string(1, static_cast<char>('A' + n - 1)) + ") is empty in " +
                         container.path.string());
        }
        return static_cast<size_t>(n - 1);
    }
    for (size_t n = 0; n < MemoryCardContainer::kSlots; ++n)
        if (container.slots[n]) return n;
    return Error("No active Vantor Qel save slots found in " + container.path.string());
}

// Warnings do not make the opening fail: they go to standard error, apart from the command's own
// output, and the container is still returned. An error is passed on unprinted for the caller to
// report.
Result<MemoryCardContainer> open_container(const fs::path &path)
{
    Result<MemoryCardContainer> c = MemoryCardContainer::open(path);
    if (c) {
        for (const std::string &w : c->warnings)
            std::cerr << "Warning: " << w << "\n";
    }
    return c;
}

// [SECTION] Text

std::string pad_left(std::string_view text, size_t width)
{
    // The comparison guards the unsigned subtraction; text already as wide as the column comes
    // back whole, never cut.
    const size_t w = Width(text);
    return (w < width ? std::string(width - w, ' ') : std::string()) + std::string(text);
}

std::string pad_right(std::string_view text, size_t width)
{
    const size_t w = Width(text);
    return std::string(text) + (w < width ? std::string(width - w, ' ') : std::string());
}

std::string hex(uint64_t value, int digits)
{
    char buf[32];
    // The digit count is a minimum: 0x36 with 4 digits gives "0036", but 0x12345 keeps all five. A
    // 64-bit value needs 16 at most.
    std::snprintf(buf, sizeof buf, "%0*llX", digits, static_cast<unsigned long long>(value));
    return buf;
}

std::string debug_quoted(std::string_view text)
{
    std::string q = "\"";
    // Read as unsigned, since bytes of 0x80 and above could otherwise be negative and match the
    // control character test; as it is, multi-byte UTF-8 passes through unchanged.
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            q += "\\\"";
            break;
        case '\\':
            q += "\\\\";
            break;
        case '\n':
            q += "\\n";
            break;
        case '\r':
            q += "\\r";
            break;
        case '\t':
            q += "\\t";
            break;
        case '\0':
            q += "\\0";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "\\u{%x}", c);
                q += buf;
            } else {
                q += static_cast<char>(c);
            }
        }
    }
    return q + "\"";
}

void out(const std::string &text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

std::string error_report(const Error &error)
{
    std::string report = "Error: " + error.message() + "\n";
    std::vector<std::string> causes;
    // Walks from the outermost error inwards, so the causes are listed with the deepest last.
    for (const Error *e = error.cause(); e; e = e->cause())
        causes.push_back(e->message());
    if (causes.empty()) return report;
    report += "\nCaused by:\n";
    for (size_t i = 0; i < causes.size(); ++i) {
        const bool numbered = causes.size() > 1;
        // A single cause is indented by four spaces without a number. Several are numbered from 0,
        // and the head "    0: " is 7 characters wide, which is why continuation lines are
        // indented by 7.
        std::string head = numbered ? pad_left(std::to_string(i), 5) + ": " : std::string(4, ' ');
        const std::string indent(numbered ? 7 : 4, ' ');
        std::string_view text = causes[i];
        size_t line = 0;
        // Splits a message at its line breaks so that each line gets its indent. An empty message
        // still prints one line, and at the last piece the npos length takes all that is left.
        while (true) {
            const size_t end = text.find('\n');
            report += (line++ == 0 ? head : indent) + std::string(text.substr(0, end)) + "\n";
            if (end == std::string_view::npos) break;
            text.remove_prefix(end + 1);
        }
    }
    return report;
}

} // namespace cli
