// HD pictures from files. The size limits are checked on the file and on the
// picture header before anything is decoded, so a hostile header cannot make
// the decoder allocate gigabytes.
#include "platform/hd_image.h"
#include "platform/lumo_regular_file.h"

#include <stb_image.h>
#include <webp/decode.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// Loads a picture file into RGBA pixels. The whole file is read into memory, the extension picks
// the decoder, and for PNG and BMP the leading bytes must agree with it. Both decoders read the
// dimensions from the header, check them against the shared limits, and fill a local image that is
// moved to the caller only on success, so a failure leaves the caller's image as it was.
constexpr long kMaxFileBytes = 268435456;
constexpr int kMaxWidth = 4096, kMaxHeight = 16384;
constexpr int64_t kMaxPixels = 33554432;

bool ReadFile(const char *path, std::vector<uint8_t> *bytes)
{
    FILE *f = lumo_fopen_regular(path, nullptr);
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    // An empty file is refused here, as is a failed ftell, which gives -1.
    ok = ok && size > 0 && size <= kMaxFileBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        bytes->resize(size_t(size));
        ok = std::fread(bytes->data(), 1, bytes->size(), f) == bytes->size();
    }
    std::fclose(f);
    return ok;
}

bool SizeAllowed(int w, int h)
{
    // The pixel limit is tighter than the two side limits together: 4096 x 16384 is 67108864
    // pixels and is refused, while 4096 x 8192 just fits. The product is taken in 64 bits.
    return w >= 1 && w <= kMaxWidth && h >= 1 && h <= kMaxHeight && int64_t(w) * h <= kMaxPixels;
}

bool HasExtension(const char *path, const char *ext)
{
    const char *dot = std::strrchr(path, '.');
    // The length test keeps the loop within ext and rejects a dot in a folder name, as in
    // "a.png/b". ext must be given in lower case, since only the path's characters are lowered.
    if (!dot || std::strlen(dot) != std::strlen(ext)) return false;
    for (size_t i = 0; dot[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(dot[i])) != ext[i]) return false;
    return true;
}

bool DecodeWebp(const std::vector<uint8_t> &bytes, HdImage *out)
{
    int w = 0, h = 0;
    if (!WebPGetInfo(bytes.data(), bytes.size(), &w, &h) || !SizeAllowed(w, h)) return false;
    HdImage image;
    image.width = w, image.height = h;
    image.rgba.resize(size_t(w) * h * 4);
    if (!WebPDecodeRGBAInto(bytes.data(), bytes.size(), image.rgba.data(), image.rgba.size(),
                            w * 4))
        return false;
    *out = std::move(image);
    return true;
}

bool DecodeStb(const std::vector<uint8_t> &bytes, HdImage *out)
{
    int w = 0, h = 0, channels = 0;
    // The cast cannot overflow, because ReadFile caps the size at kMaxFileBytes, which is below
    // the int maximum.
    const int size = int(bytes.size());
    if (!stbi_info_from_memory(bytes.data(), size, &w, &h, &channels) || !SizeAllowed(w, h))
        return false;
    stbi_uc *pixels = stbi_load_from_memory(bytes.data(), size, &w, &h, &channels, 4);
    if (!pixels) return false;
    HdImage image;
    image.width = w, image.height = h;
    image.rgba.assign(pixels, pixels + size_t(w) * h * 4);
    stbi_image_free(pixels);
    *out = std::move(image);
    return true;
}

} // namespace

bool LoadHdImage(const char *path, HdImage *out)
{
    std::vector<uint8_t> bytes;
    if (!path || !ReadFile(path, &bytes)) return false;
    if (HasExtension(path, ".webp")) return DecodeWebp(bytes, out);
    // PNG, and anything else as BMP: stb_image tells them apart by content.
    const bool png = bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG", 4) == 0;
    const bool bmp = bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
    // stb_image also decodes other formats, so the signature must match the extension: a PNG named
    // ".bmp" is refused.
    if (HasExtension(path, ".png") ? !png : !bmp) return false;
    return DecodeStb(bytes, out);
}
