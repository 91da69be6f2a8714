// The editor's command line: shared pieces of the subcommands (option
// values, slot numbers, text formatting, the error report).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <CLI/CLI.hpp>

#include "editor/core/container.h"
#include "editor/core/error.h"

namespace cli
{

namespace fs = std::filesystem;
using editor::Error;
using editor::MemoryCardContainer;
using editor::Result;
using editor::Status;

// [SECTION] Option values

/// A plain decimal number with an optional leading '+' (never octal or hex).
std::optional<uint64_t> parse_decimal(std::string_view text);
std::optional<int64_t> parse_signed_decimal(std::string_view text);

/// Adds an unsigned option parsed as decimal within min..max.
CLI::Option *add_unsigned(CLI::App *app, const std::string &name, std::optional<uint64_t> &target,
                          uint64_t min, uint64_t max, const std::string &help);
/// Adds a signed option parsed as decimal within min..max.
CLI::Option *add_signed(CLI::App *app, const std::string &name, std::optional<int64_t> &target,
                        int64_t min, int64_t max, const std::string &help);
/// Adds a path option or positional (not empty).
CLI::Option *add_path(CLI::App *app, const std::string &name, std::optional<fs::path> &target,
                      const std::string &help);
/// Adds a text option (valid UTF-8).
CLI::Option *add_text(CLI::App *app, const std::string &name, std::optional<std::string> &target,
                      const std::string &help);
/// Adds a repeatable text option collecting its values in order.
CLI::Option *add_texts(CLI::App *app, const std::string &name, std::vector<std::string> &target,
                       const std::string &help);
/// Adds a flag that may be given once.
CLI::Option *add_flag(CLI::App *app, const std::string &name, bool &target,
                      const std::string &help);

// [SECTION] Slots

/// The 0-based index of an occupied slot from an optional 1-based number
/// (the first occupied slot when none is given).
Result<size_t> resolve_slot_index(const MemoryCardContainer &container,
                                  std::optional<uint64_t> slot);

/// Opens a container and reports what the user should know about it on
/// standard error.
Result<MemoryCardContainer> open_container(const fs::path &path);

// [SECTION] Text

/// Pads to a width in characters: numbers go right, texts left.
std::string pad_left(std::string_view text, size_t width);
std::string pad_right(std::string_view text, size_t width);
/// Upper-case hexadecimal, zero-padded to `digits`.
std::string hex(uint64_t value, int digits);
/// The text in double quotes with backslash escapes.
std::string debug_quoted(std::string_view text);
/// Writes the whole text to standard output.
void out(const std::string &text);

/// The error report: "Error: ..." and its causes.
std::string error_report(const Error &error);

} // namespace cli
