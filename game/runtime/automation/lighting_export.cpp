// The "lighting-export" command's writer: the mesh in the joints' current
// pose, as JSON, and the VRAM it samples.
#include "game/runtime/automation/lighting_export.h"

#include "game/runtime/render_record.h"

#include "lumo/lumo_gpu.h"
#include "platform/lumo_replace.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vq/bytes_le.h>

namespace
{

// Exports a posed model as JSON text plus a raw copy of VRAM. Boot_ExportLitMesh checks the
// object, then WriteTemp runs WriteVertices and WriteFaces into a memory stream and stores the
// result under a temporary name. The VRAM goes through the same helper, and the renames start only
// once both temporaries are complete. The vertex array holds the model's whole vertex list in
// order, so a face's indices point straight into it without remapping.
constexpr uint32_t kMaxVertices = 8192, kPathLimit = 1040;
constexpr uint32_t kVramPixels = 1024 * 512;

// One face group of the primitive buffer: its copy size and layout.
struct FaceKind {
    // `count_at` is the offset of a 16-bit face count in the model record. `copy_bytes` is the
    // size of one copy of a packet, and each face holds two copies back to back.
    uint32_t count_at, copy_bytes, vertices;
    bool textured;
    // Word positions of the corners' texture coordinates, counted after the tag. The upper half of
    // the first one holds the clut and that of the second the page.
    uint8_t uv_words[4];
};
// The order must match the buffers: WriteFaces moves through descriptors and primitives with
// running pointers, so swapping two rows would read faces with the wrong layout.
constexpr FaceKind kFaceKinds[4] = {
    {MODEL_TEXTURED_QUADS, 64, 4, true, {2, 5, 8, 11}},
    {MODEL_TEXTURED_TRIS, 56, 3, true, {2, 5, 8, 0}},
    {MODEL_GOURAUD_QUADS, 48, 4, false, {}},
    {MODEL_GOURAUD_TRIS, 40, 3, false, {}},
};
constexpr uint32_t kTagBytes = 16;

bool Complete(const RenderObject *ro)
{
    return ro->model && ro->groups && ro->vertices && ro->vertex_colours && ro->descriptors &&
           ro->primitives && ro->bones && ro->has_primitives;
}

// Takes the first group whose vertex range holds `v`: first 10 with count 5 covers 10 to 14. A
// vertex outside the ranges falls back to joint 0, which is why the export refuses a model without
// joints.
uint32_t JointOf(const RenderObject *ro, uint32_t v)
{
    for (uint32_t j = 0; j < ro->model[MODEL_GROUP_COUNT]; ++j) {
        const uint8_t *group = ro->groups + MODEL_GROUP_BYTES * j;
        const uint32_t first = vq::ReadU16(group);
        if (v >= first && v < first + vq::ReadU16(group + 2)) return j;
    }
    return 0;
}

// Uses the same ranges as JointOf but accepts only groups whose byte 4 is 1, and has no fallback:
// a vertex outside them makes its face drop out.
bool InLitJoint(const RenderObject *ro, uint32_t v)
{
    for (uint32_t j = 0; j < ro->model[MODEL_GROUP_COUNT]; ++j) {
        const uint8_t *group = ro->groups + MODEL_GROUP_BYTES * j;
        const uint32_t first = vq::ReadU16(group);
        if (group[4] == 1 && v >= first && v < first + vq::ReadU16(group + 2)) return true;
    }
    return false;
}

// Rotation only: the translation is left out and the matrix's factor of 4096 stays in the result
// for the caller to divide away.
double Row(const Matrix &m, int i, double x, double y, double z)
{
    return m.m[i][0] * x + m.m[i][1] * y + m.m[i][2] * z;
}

void WriteVertices(std::FILE *f, const RenderObject *ro, const double origin[3],
                   const SVector *normals)
{
    const uint32_t count = vq::ReadU16(ro->model + MODEL_VERTEX_COUNT);
    for (uint32_t v = 0; v < count; ++v) {
        const uint8_t *at = ro->vertices + MODEL_VERTEX_BYTES * v;
        const Matrix &m = ro->bones[JointOf(ro, v)];
        const double x = vq::ReadS16(at), y = vq::ReadS16(at + 2), z = vq::ReadS16(at + 4);
        // This normal stands when the vertex's index is negative or beyond the normal table.
        double p[3], n[3] = {0.0, -1.0, 0.0};
        // Matrix entries count 4096 as 1.0, while the translation is in whole units. With m.t 100,
        // origin 40 and a row sum of 8192, the result is 100 - 40 + 2 = 62.
        for (int i = 0; i < 3; ++i)
            p[i] = m.t[i] - origin[i] + Row(m, i, x, y, z) / 4096.0;
        const int index = vq::ReadS16(at + 6);
        if (index >= 0 && uint32_t(index) < LIGHTING_NORMAL_COUNT) {
            const SVector &e = normals[index];
            // Matrix and normal each carry a factor of 4096, so the divisor is 4096 * 4096. A
            // component of 4096 through an entry of 4096 gives 1.0.
            for (int i = 0; i < 3; ++i)
                n[i] = Row(m, i, e.vx, e.vy, e.vz) / 16777216.0;
        }
        std::fprintf(f, "%s[%.8g,%.8g,%.8g,%.8g,%.8g,%.8g]", v ? "," : "", p[0], p[1], p[2], n[0],
                     n[1], n[2]);
    }
}

void WriteFaces(std::FILE *f, const RenderObject *ro)
{
    const uint32_t count = vq::ReadU16(ro->model + MODEL_VERTEX_COUNT);
    const uint8_t *descriptor = ro->descriptors;
    const uint8_t *copy = ro->primitives;
    bool first = true;
    for (const FaceKind &kind : kFaceKinds) {
        for (uint32_t i = vq::ReadU16(ro->model + kind.count_at); i > 0; --i) {
            // Reads the first of the face's two copies; the pointer must be taken before `copy`
            // moves on.
            const uint8_t *words = copy + kTagBytes;
            uint32_t index[4] = {};
            bool written = true;
            for (uint32_t k = 0; k < kind.vertices; ++k) {
                index[k] = vq::ReadU16(descriptor + 4 + 2 * k);
                // One corner out of range or outside a lit joint drops the whole face. The range
                // test comes first.
                written = written && index[k] < count && InLitJoint(ro, index[k]);
            }
            // Both pointers advance before the skip below, so a dropped face does not shift the
            // ones after it.
            descriptor += MODEL_DESCRIPTOR_BYTES;
            copy += 2 * kind.copy_bytes;
            if (!written) continue;
            // The comma depends on `first`, not on the loop counter, because earlier faces may
            // have been dropped.
            std::fprintf(f, "%s{\"indices\":[", first ? "" : ",");
            first = false;
            for (uint32_t k = 0; k < kind.vertices; ++k)
                std::fprintf(f, "%s%u", k ? "," : "", index[k]);
            std::fputs("],\"uv\":[", f);
            for (uint32_t k = 0; k < kind.vertices; ++k) {
                // The low byte is u and the next one v: 0x00003020 gives [32,48].
                const uint32_t w = kind.textured ? vq::ReadU32(words + 4 * kind.uv_words[k]) : 0;
                std::fprintf(f, "%s[%u,%u]", k ? "," : "", w & 0xFF, (w >> 8) & 0xFF);
            }
            // Page -1 marks an untextured face; its clut and coordinates are written as 0.
            const int page =
                kind.textured ? int(vq::ReadU16(words + 4 * kind.uv_words[1] + 2)) : -1;
            const unsigned clut = kind.textured ? vq::ReadU16(words + 4 * kind.uv_words[0] + 2) : 0;
            std::fprintf(f, "],\"page\":%d,\"clut\":%u,\"colors\":[", page, clut);
            for (uint32_t k = 0; k < kind.vertices; ++k) {
                const uint8_t *c = ro->vertex_colours + MODEL_COLOUR_BYTES * index[k];
                std::fprintf(f, "%s[%u,%u,%u]", k ? "," : "", c[0], c[1], c[2]);
            }
            std::fputs("]}", f);
        }
    }
}

// Writes `temp` whole, for a rename over `target` later; false (and no file
// left) on any failure. Whatever a run left at the temporary name is removed,
// never opened: a FIFO there would hold the run, a link would lead the
// write into the file it names.
template <typename F> bool WriteTemp(const std::string &target, const std::string &temp, F body)
{
    char *text = nullptr;
    size_t length = 0;
    std::FILE *f = open_memstream(&text, &length);
    if (!f) return false;
    body(f);
    // The error flag has to be read before fclose ends the stream, and `text` and `length` are
    // final only after that close.
    const bool made = !std::ferror(f);
    const bool closed = std::fclose(f) == 0;
    LumoReplace r;
    const bool ok = made && closed &&
                    lumo_replace_open_reusing(&r, target.c_str(), temp.c_str()) == 0 &&
                    lumo_replace_write(&r, text, length) == 0 && lumo_replace_finish_temp(&r) == 0;
    std::free(text);
    return ok;
}

} // namespace

int Boot_ExportLitMesh(const RenderObject *ro, const Vector &origin, const SVector *normals,
                       const char *path)
{
    if (!ro || !normals || !path || !Complete(ro)) return -1;
    const uint32_t count = vq::ReadU16(ro->model + MODEL_VERTEX_COUNT);
    if (ro->model[MODEL_GROUP_COUNT] == 0 || count == 0 || count > kMaxVertices) return -1;
    const uint16_t *vram = Lumo_GpuGetVramCopy(nullptr);
    if (!vram || std::strlen(path) + 5 >= kPathLimit) return -1;
    // 16.16 to units: 98304 becomes 1.5.
    const double o[3] = {origin.vx / 65536.0, origin.vy / 65536.0, origin.vz / 65536.0};
    // Both files are written aside first, so a failure leaves the old ones as they were.
    const std::string json = path, pixels = json + ".vram";
    const std::string json_temp = json + ".part", pixels_temp = pixels + ".part";
    // A folder under either name would stop the second rename after the
    // first has already replaced its file.
    std::error_code error;
    if (std::filesystem::is_directory(json, error) || std::filesystem::is_directory(pixels, error))
        return -1;
    const bool mesh = WriteTemp(json, json_temp, [&](std::FILE *f) {
        std::fprintf(f, "{\"format\":1,\"origin\":[%.8g,%.8g,%.8g],\"vertices\":[", o[0], o[1],
                     o[2]);
        WriteVertices(f, ro, o, normals);
        std::fputs("],\"faces\":[", f);
        WriteFaces(f, ro);
        std::fputs("]}\n", f);
    });
    if (!mesh) return -1;
    const bool copy = WriteTemp(pixels, pixels_temp, [&](std::FILE *f) {
        static_assert(std::endian::native == std::endian::little, "VRAM is written little-endian");
        std::fwrite(vram, sizeof *vram, kVramPixels, f);
    });
    if (copy && std::rename(json_temp.c_str(), json.c_str()) == 0 &&
        std::rename(pixels_temp.c_str(), pixels.c_str()) == 0)
        return 0;
    // Only the files this call made.
    std::remove(json_temp.c_str());
    if (copy) std::remove(pixels_temp.c_str());
    return -1;
}
