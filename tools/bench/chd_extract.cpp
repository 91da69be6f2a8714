// Writes every sector of a CD image in CHD form as a BIN of raw 2352-byte
// sectors, through the disc reader the game uses: the first (data) track
// sector by sector through the disc layer, later tracks hunk by hunk, audio
// turned to the little-endian samples a BIN holds. The CHD comparison bench
// (tools/bench/chd_compare_bench.py) times it against the reference tool's extract.
//   chd_extract IN.chd OUT.bin
// Exit 0 on success; 1 with a sentence on stderr otherwise (OUT is removed).
#include "host/disc/chd/chd.h"
#include "host/disc/disc_image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

enum : uint32_t { kRaw = 2352, kUnit = 2448, kTrackPadding = 4 };

struct Track {
    int number;
    char type[32];
    uint32_t frames;
};

// Tracks from the CD metadata; every track must start on a padded frame and
// carry no pregap or postgap of its own (the images the game reads do not).
bool read_tracks(chd_file *chd, std::vector<Track> *tracks, char *why, size_t why_size)
{
    for (uint32_t i = 0;; ++i) {
        char meta[256] = {};
        uint32_t length = 0;
        if (chd_get_metadata(chd, CDROM_TRACK_METADATA2_TAG, i, meta, sizeof meta - 1, &length,
                             nullptr, nullptr) != CHDERR_NONE)
            break;
        Track t{};
        char subtype[32], pgtype[32], pgsub[32];
        int frames = 0, pregap = 0, postgap = 0;
        if (std::sscanf(meta,
                        "TRACK:%d TYPE:%31s SUBTYPE:%31s FRAMES:%d PREGAP:%d PGTYPE:%31s "
                        "PGSUB:%31s POSTGAP:%d",
                        &t.number, t.type, subtype, &frames, &pregap, pgtype, pgsub,
                        &postgap) != 8 ||
            frames <= 0 || t.number != int(i) + 1) {
            std::snprintf(why, why_size, "Unreadable track metadata: %s", meta);
            return false;
        }
        if (pregap != 0 || postgap != 0) {
            std::snprintf(why, why_size, "Track %d has a pregap or postgap", t.number);
            return false;
        }
        if (std::strcmp(t.type, "MODE2_RAW") != 0 && std::strcmp(t.type, "MODE1_RAW") != 0 &&
            std::strcmp(t.type, "AUDIO") != 0) {
            std::snprintf(why, why_size, "Track %d is %s, not a raw track", t.number, t.type);
            return false;
        }
        t.frames = uint32_t(frames);
        tracks->push_back(t);
    }
    if (tracks->empty()) std::snprintf(why, why_size, "No CD track metadata");
    return !tracks->empty();
}

// Frames `first`..`first + count - 1` of the image, read hunk by hunk.
bool copy_frames(chd_file *chd, uint64_t first, uint32_t count, bool audio, FILE *out)
{
    const chd_header *header = chd_get_header(chd);
    const uint32_t per_hunk = header->hunkbytes / kUnit;
    std::vector<uint8_t> hunk(header->hunkbytes);
    uint64_t loaded = UINT64_MAX;
    uint8_t sector[kRaw];
    for (uint64_t f = first; f < first + count; ++f) {
        if (f / per_hunk != loaded) {
            loaded = f / per_hunk;
            if (loaded > UINT32_MAX || chd_read(chd, uint32_t(loaded), hunk.data()) != CHDERR_NONE)
                return false;
        }
        const uint8_t *frame = hunk.data() + (f % per_hunk) * kUnit;
        if (audio) {
            // The image keeps CD audio big-endian; a BIN holds it little-endian.
            for (uint32_t i = 0; i < kRaw; i += 2) {
                sector[i] = frame[i + 1];
                sector[i + 1] = frame[i];
            }
        } else {
            std::memcpy(sector, frame, kRaw);
        }
        if (std::fwrite(sector, 1, kRaw, out) != kRaw) return false;
    }
    return true;
}

int extract(const char *in_path, const char *out_path)
{
    DiscImage image{};
    if (!vq_disc_open(&image, in_path)) {
        std::fprintf(stderr, "chd_extract: %s\n", image.error);
        return 1;
    }
    if (!image.chd) {
        std::fprintf(stderr, "chd_extract: %s is not a CHD image\n", in_path);
        vq_disc_close(&image);
        return 1;
    }
    chd_file *chd = image.chd->handle;
    std::vector<Track> tracks;
    char why[320];
    if (!read_tracks(chd, &tracks, why, sizeof why)) {
        std::fprintf(stderr, "chd_extract: %s\n", why);
        vq_disc_close(&image);
        return 1;
    }
    FILE *out = std::fopen(out_path, "wb");
    if (!out) {
        std::fprintf(stderr, "chd_extract: cannot write %s\n", out_path);
        vq_disc_close(&image);
        return 1;
    }
    static char s_buffer[1 << 20];
    std::setvbuf(out, s_buffer, _IOFBF, sizeof s_buffer);
    bool ok = true;
    uint64_t first = 0; // the track's first frame in the image
    for (const Track &t : tracks) {
        if (t.number == 1) {
            // The data track through the disc layer, a sector at a time.
            uint8_t sector[kRaw];
            for (uint32_t s = 0; ok && s < t.frames; ++s)
                ok = read_image(&image, uint64_t(s) * kRaw, sector, kRaw) &&
                     std::fwrite(sector, 1, kRaw, out) == kRaw;
        } else {
            ok = copy_frames(chd, first, t.frames, std::strcmp(t.type, "AUDIO") == 0, out);
        }
        if (!ok) {
            std::fprintf(stderr, "chd_extract: cannot read track %d: %s\n", t.number,
                         image.error[0] ? image.error : "bad hunk");
            break;
        }
        first += (t.frames + kTrackPadding - 1) / kTrackPadding * kTrackPadding;
    }
    vq_disc_close(&image);
    if (std::fclose(out) != 0 && ok) {
        std::fprintf(stderr, "chd_extract: cannot write %s\n", out_path);
        ok = false;
    }
    if (!ok) std::remove(out_path);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: chd_extract IN.chd OUT.bin\n");
        return 2;
    }
    return extract(argv[1], argv[2]);
}
