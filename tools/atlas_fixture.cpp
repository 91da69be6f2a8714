// HD sprite atlas fixtures for the tests, written with libwebp's encoder and
// stb's PNG writer, independently of the loader they test.
//
// usage: atlas_fixture OUT_DIR
// writes, all cells 68 x 68 (a 64 x 64 picture inside a 2-pixel border):
//   grid.png         1088 x 136: 16 cells, HD half over reference half
//   wide.png         1156 x 136: 17 columns, refused
//   pair.webp        68 x 68 HD half, with pair.ref.png its reference half
//   lonely.webp      68 x 68 without a reference half
//   sprite.png       68 x 136: an opaque HD cell (red) whose reference half is
//                    the native colour (10, 20, 5) in 5-bit units
//   beyond.png       68 x 136 translucent, beyond-matte.bin "VQM2" with the
//                    bit of a cell past the last one
//   matted.png       68 x 136 translucent, matted-matte.bin "VQM1"
//   huge.png         5000 x 1: wider than any HD picture may be
//   title.png        64 x 32 blue: an HD title picture
#include <stb_image_write.h>
#include <webp/encode.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

struct Image {
    int w, h;
    std::vector<uint8_t> rgba;
    Image(int width, int height) : w(width), h(height), rgba(size_t(width) * height * 4) {}
    void Fill(int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                uint8_t *p = &rgba[(size_t(y) * w + x) * 4];
                p[0] = r, p[1] = g, p[2] = b, p[3] = a;
            }
    }
};

std::string s_dir;

void Fail(const std::string &what)
{
    std::fprintf(stderr, "atlas_fixture: %s\n", what.c_str());
    std::exit(1);
}

void Png(const char *name, const Image &image)
{
    if (!stbi_write_png((s_dir + "/" + name).c_str(), image.w, image.h, 4, image.rgba.data(),
                        image.w * 4))
        Fail(std::string("cannot write ") + name);
}

void Webp(const char *name, const Image &image)
{
    uint8_t *out = nullptr;
    const size_t size =
        WebPEncodeLosslessRGBA(image.rgba.data(), image.w, image.h, image.w * 4, &out);
    FILE *f = size ? std::fopen((s_dir + "/" + name).c_str(), "wb") : nullptr;
    const bool ok = f && std::fwrite(out, 1, size, f) == size;
    if (f) std::fclose(f);
    WebPFree(out);
    if (!ok) Fail(std::string("cannot write ") + name);
}

void Bytes(const char *name, const std::vector<uint8_t> &bytes)
{
    FILE *f = std::fopen((s_dir + "/" + name).c_str(), "wb");
    const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f) std::fclose(f);
    if (!ok) Fail(std::string("cannot write ") + name);
}

// One cell column of HD over reference, each half a solid colour.
Image Stacked(int columns, uint8_t alpha)
{
    Image image(68 * columns, 136);
    image.Fill(0, 0, image.w, 68, 200, 40, 40, alpha);
    image.Fill(0, 68, image.w, 136, 90, 90, 90, 255);
    return image;
}

uint8_t Widen(int c5)
{
    return uint8_t((c5 * 255 + 15) / 31);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) Fail("usage: atlas_fixture OUT_DIR");
    s_dir = argv[1];
    Png("grid.png", Stacked(16, 255));
    Png("wide.png", Stacked(17, 255));
    Image half(68, 68);
    half.Fill(0, 0, 68, 68, 10, 200, 10, 255);
    Webp("pair.webp", half);
    Png("pair.ref.png", half);
    Webp("lonely.webp", half);

    Image sprite(68, 136);
    sprite.Fill(0, 0, 68, 68, 255, 0, 0, 255);
    sprite.Fill(0, 68, 68, 136, Widen(10), Widen(20), Widen(5), 255);
    Png("sprite.png", sprite);

    Png("beyond.png", Stacked(1, 128));
    Bytes("beyond-matte.bin", {'V', 'Q', 'M', '2', 0x02});
    Png("matted.png", Stacked(1, 128));
    Bytes("matted-matte.bin", {'V', 'Q', 'M', '1'});

    Image huge(5000, 1);
    Png("huge.png", huge);
    Image title(64, 32);
    title.Fill(0, 0, 64, 32, 0, 0, 255, 255);
    Png("title.png", title);
    return 0;
}
