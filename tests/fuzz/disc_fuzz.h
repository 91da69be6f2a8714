// Shared by the fuzz targets over disc images: the scratch files the bytes
// become, and what is done with an image once it is a file (opened, the
// game's files looked up and their first bytes read, as validation does).
#pragma once

#include "host/disc/disc_image.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

/// A scratch path private to this process, removed when it exits.
inline std::string FuzzScratchPath(const char *name)
{
    static const std::string s_dir = [] {
        static std::filesystem::path s_path =
            std::filesystem::temp_directory_path() / ("vq-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(s_path);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(s_path, ignored);
        });
        return s_path.string();
    }();
    return s_dir + "/" + name;
}

/// Replaces `path` with the bytes. False when it cannot be written.
inline bool FuzzWriteFile(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written;
}

/// Opens the image and, when it opens, looks up and reads what the game would.
inline void FuzzDiscImage(const std::string &path)
{
    DiscImage image = {};
    if (!vq_disc_open(&image, path.c_str())) return;
    DiscFile file;
    for (const char *name : {"SYSTEM.CNF", "\\VQ.IMG;1", "FMV1/VQDISC01.IDF", "A/B/C/D"}) {
        if (!vq_disc_find(&image, name, &file) || file.directory) continue;
        uint8_t buffer[4096];
        vq_disc_read(&image, &file, 0, buffer,
                     file.size < sizeof buffer ? file.size : sizeof buffer);
        uint8_t raw[2352];
        vq_disc_read_raw(&image, &file, 0, raw);
    }
    vq_disc_close(&image);
}
