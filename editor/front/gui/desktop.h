// What the editor asks of the desktop: native file and folder pickers,
// message boxes, revealing a folder, and slot icon textures. The window
// uses GTK and OpenGL; tests answer through scripted implementations.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "editor/core/error.h"

namespace gui
{

namespace fs = std::filesystem;
using editor::Result;
using editor::Status;

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions; // without the dot; "*" for every file
};

enum class MessageButtons { Ok, OkCancel, YesNo };

/// Native dialogs. Each blocks until the user answers; an empty choice is a
/// cancel. An error means the dialog could not be shown at all.
class Desktop
{
  public:
    virtual ~Desktop() = default;
    virtual Result<std::optional<fs::path>> PickFolder(const std::string &title,
                                                       const std::optional<fs::path> &start) = 0;
    virtual Result<std::optional<fs::path>> PickFile(const std::string &title,
                                                     const std::vector<FileFilter> &filters) = 0;
    /// A save dialog; it does not ask about replacing (the caller does).
    virtual Result<std::optional<fs::path>> SaveFile(const std::string &title,
                                                     const std::vector<FileFilter> &filters,
                                                     const std::string &suggested_name) = 0;
    /// An information box; true when the user chose OK or Yes.
    virtual Result<bool> Message(const std::string &title, const std::string &text,
                                 MessageButtons buttons) = 0;
    /// Shows a folder in the system's file browser.
    virtual Status Reveal(const fs::path &folder) = 0;
};

/// GPU textures of the slot icons.
class TextureStore
{
  public:
    virtual ~TextureStore() = default;
    /// Uploads 16 x 16 RGBA pixels (straight alpha), sampled nearest, clamped.
    virtual ImTextureID Upload(const std::string &name, std::span<const uint8_t> rgba) = 0;
    virtual void Release(ImTextureID texture) = 0;
};

/// The GTK dialogs of the running window (GTK starts on first use).
Desktop &NativeDesktop();

} // namespace gui
