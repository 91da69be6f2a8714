// The editor's small disc reader: CUE sheet, raw or cooked image, ISO 9660
// root directory, the game archive and its resident data pack.
#include "editor/core/disc.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <sstream>

#include <vq/bytes_le.h>

#include "editor/core/card_location.h"
#include "editor/core/file_read.h"

namespace editor::disc
{

namespace fs = std::filesystem;

namespace
{

// [SECTION] Image access

std::string Trim(std::string_view s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return std::string(s.substr(b, e - b));
}

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        // getline removes only the line feed, so the carriage return of a CRLF file has to go
        // here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

// Far above any CUE sheet or preferences file the game writes.
constexpr size_t kMaxTextBytes = 1u << 20;

// A small text file (a CUE sheet, the preferences); never a FIFO or a device.
Result<std::string> ReadText(const fs::path &path)
{
    Result<RegularFile> file = open_regular_file(path);
    if (!file) return file.error();
    // Asking for one byte more than the limit tells a file of exactly 1 MiB, which is accepted,
    // from a longer one.
    Result<std::vector<uint8_t>> bytes = read_up_to(*file, path, kMaxTextBytes + 1);
    if (!bytes) return bytes.error();
    if (bytes->size() > kMaxTextBytes) return Error("larger than 1 MiB");
    return std::string(bytes->begin(), bytes->end());
}

// Takes the first FILE line with a non-empty name and ignores the rest, so a sheet with several
// files resolves to its first. The keyword must be all upper or all lower case. `FILE "a b.bin"
// BINARY` gives `a b.bin`; without quotes the name ends at the first white space.
Result<fs::path> ImageFromCue(const fs::path &cue)
{
    Result<std::string> text = ReadText(cue);
    if (!text) return text.error().context("cannot read " + cue.string());
    for (const std::string &raw : Lines(*text)) {
        std::string line = Trim(raw);
        if (line.size() <= 3 || !(line.rfind("FILE", 0) == 0 || line.rfind("file", 0) == 0))
            continue;
        std::string rest = Trim(std::string_view(line).substr(4));
        std::string name;
        if (!rest.empty() && rest[0] == '"') {
            size_t close = rest.find('"', 1);
            name = rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        } else {
            size_t end = 0;
            while (end < rest.size() && !std::isspace(static_cast<unsigned char>(rest[end])))
                ++end;
            name = rest.substr(0, end);
        }
        if (name.empty()) continue;
        fs::path folder = cue.parent_path();
        // A relative name is resolved against the sheet's folder, not the working directory; an
        // absolute name replaces the folder, as path joining does.
        return (folder.empty() ? fs::path(".") : folder) / name;
    }
    return Error(cue.string() + " has no FILE line");
}

// An open image; closed on every path by its destructor.
class Image
{
  public:
    // Takes ownership of the stream. The destructor closes it unconditionally, so `f` must not be
    // null and the caller must not close it.
    explicit Image(FILE *f) : m_file(f) {}
    ~Image() { std::fclose(m_file); }
    Image(const Image &) = delete;
    Image &operator=(const Image &) = delete;

    // Has to run before read(), which otherwise assumes the cooked layout. It probes where the
    // volume descriptor sector would start in a raw image, and only the 12-byte sync pattern there
    // switches the layout. An image too short for the probe stays cooked, leaving read() to report
    // the failure.
    Status detect()
    {
        if (fseeko(m_file, static_cast<off_t>(kRawSectorSize * kVolumeDescriptorSector),
                   SEEK_SET) != 0)
            return Error(std::strerror(errno));
        uint8_t probe[16];
        if (std::fread(probe, 1, sizeof probe, m_file) == sizeof probe) {
            static const uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
            if (std::memcmp(probe, kSync, sizeof kSync) == 0) {
                m_sectorSize = kRawSectorSize;
                // In a raw sector the user data follows 12 sync and 4 header bytes, the last of
                // which is the mode. Mode 1 data starts there, at 16; otherwise an 8-byte
                // subheader comes first, giving 24.
                m_dataOffset = probe[15] == 1 ? 16 : 24;
            }
        }
        std::clearerr(m_file);
        return Ok{};
    }

    // `out` must have room for kCookedSectorSize bytes. Only user data is returned, so callers
    // number sectors alike for both layouts. With 2352-byte mode 1 sectors, sector 16 is read from
    // 2352 * 16 + 16 = 37648.
    Status read(uint64_t sector, uint8_t *out)
    {
        uint64_t pos = m_sectorSize * sector + m_dataOffset;
        if (fseeko(m_file, static_cast<off_t>(pos), SEEK_SET) != 0)
            return Error(std::strerror(errno));
        if (std::fread(out, 1, kCookedSectorSize, m_file) != kCookedSectorSize) {
            Error io(std::ferror(m_file) ? std::strerror(errno) : "unexpected end of file");
            std::clearerr(m_file);
            return io.context("disc image ends before sector " + std::to_string(sector));
        }
        return Ok{};
    }

  private:
    FILE *m_file;
    uint64_t m_sectorSize = kCookedSectorSize;
    uint64_t m_dataOffset = 0;
};

bool IsArchiveName(const uint8_t *name, size_t length)
{
    size_t n = 0;
    // ISO 9660 file names carry a version suffix, so `vq.img;1` is cut to its first six characters
    // and then compared without regard to case.
    while (n < length && name[n] != ';')
        ++n;
    static const char kName[] = "VQ.IMG";
    if (n != 6) return false;
    for (size_t i = 0; i < 6; ++i) {
        if (std::toupper(name[i]) != kName[i]) return false;
    }
    return true;
}

Result<std::vector<uint8_t>> ReadResidentPack(Image &image)
{
    if (Status s = image.detect(); !s) return s.error();
    uint8_t sector[kCookedSectorSize];
    if (Status s = image.read(kVolumeDescriptorSector, sector); !s) return s.error();
    if (std::memcmp(sector + 1, "CD001", 5) != 0)
        return Error("not a CD-ROM image (no ISO 9660 volume descriptor)");
    // The root directory record sits at offset 156 of the descriptor. A record keeps its extent at
    // +2 and its length at +10, hence 158 and 166; the loop below reads the archive's record at
    // the same relative offsets.
    uint32_t rootExtent = vq::ReadU32(sector + 158);
    uint32_t rootSize = vq::ReadU32(sector + 166);
    // Rounds up so that a partly filled last sector is searched too: with 2048-byte sectors, a
    // size of 2049 gives two.
    uint64_t rootSectors =
        (static_cast<uint64_t>(rootSize) + kCookedSectorSize - 1) / kCookedSectorSize;
    std::optional<std::pair<uint32_t, uint32_t>> archive;
    for (uint64_t i = 0; i < rootSectors && !archive; ++i) {
        if (Status s = image.read(rootExtent + i, sector); !s) return s.error();
        // A record has 33 fixed bytes before its name. Stopping at 2015, which is 2048 - 33, keeps
        // the read of the name length at off + 32 inside the buffer.
        for (size_t off = 0; off < 2015;) {
            uint8_t length = sector[off];
            // Records do not cross sector boundaries, so a zero length marks the unused rest of
            // this sector and the search goes on in the next.
            if (length == 0) break;
            size_t nameLength = sector[off + 32];
            bool fits = off + 33 + nameLength <= kCookedSectorSize;
            if (fits && IsArchiveName(sector + off + 33, nameLength)) {
                archive =
                    std::make_pair(vq::ReadU32(sector + off + 2), vq::ReadU32(sector + off + 10));
                break;
            }
            off += length;
        }
    }
    if (!archive) return Error("VQ.IMG is not on this disc (is it Vantor Qel?)");
    if (archive->second / kCookedSectorSize < kMinArchiveSectors)
        return Error("VQ.IMG is smaller than expected");
    std::vector<uint8_t> pack(kResidentPackSize);
    for (uint32_t i = 0; i < kResidentPackSectors; ++i) {
        Status s = image.read(static_cast<uint64_t>(archive->first) + kResidentPackSector + i,
                              pack.data() + i * kCookedSectorSize);
        if (!s) return s.error();
    }
    return pack;
}

bool HasExtension(const fs::path &path, std::string_view ext)
{
    std::string e = path.extension().string();
    if (e.size() != ext.size() + 1) return false;
    for (size_t i = 0; i < ext.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(e[i + 1])) != ext[i]) return false;
    }
    return true;
}

// [SECTION] Process-wide value

std::shared_mutex s_lock;
GameDataRef s_gameData;

} // namespace

// [SECTION] Reading

const ItemRecord *GameData::item_record(uint8_t id) const
{
    // ID n is stored at index n - 1, and ID 0 has no record. A record whose byte 4 names another
    // ID counts as absent, which the check at the end of from_resident_pack relies on.
    if (id == 0 || id > item_records.size()) return nullptr;
    const ItemRecord &rec = item_records[id - 1u];
    return rec[4] == id ? &rec : nullptr;
}

Result<GameData> GameData::from_disc_image(const fs::path &path)
{
    fs::path imagePath = path;
    if (HasExtension(path, "cue")) {
        Result<fs::path> resolved = ImageFromCue(path);
        if (!resolved) return resolved.error();
        imagePath = *resolved;
    }
    Result<RegularFile> file = open_regular_file(imagePath);
    if (!file) return file.error().context("cannot open " + imagePath.string());
    FILE *f = file->into_stream();
    if (!f) return Error(std::strerror(errno)).context("cannot open " + imagePath.string());
    // The lambda limits the life of Image, so the file is closed before the tables are parsed,
    // whether or not reading succeeded.
    Result<std::vector<uint8_t>> pack = [&] {
        Image image(f);
        return ReadResidentPack(image);
    }();
    if (!pack) return pack.error();
    return from_resident_pack(path, *pack);
}

Result<GameData> GameData::from_resident_pack(const fs::path &source, std::span<const uint8_t> pack)
{
    if (pack.size() < 48) return Error("resident pack is too short");
    uint32_t offsets[3];
    // The directory entries at bytes 12, 16 and 20 locate the item, growth and level tables. They
    // are read as signed values so that a negative offset is refused before the cast.
    for (size_t i = 0; i < 3; ++i) {
        size_t at = 12 + 4 * i;
        int32_t value = vq::ReadS32(&pack[at]);
        if (value < 0 || static_cast<size_t>(value) >= pack.size()) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(at));
            return Error(std::string("resident pack directory entry 0x") + hex +
                         " is out of range");
        }
        offsets[i] = static_cast<uint32_t>(value);
    }
    const size_t items = offsets[0];
    const size_t growth = offsets[1];
    const size_t levels = offsets[2];
    // The growth and level tables have fixed sizes and are read below without further bounds
    // checks, so both must fit here. The item table needs no such test, because its loop stops at
    // the last whole 32-byte record.
    if (growth + kGrowthTables * kGrowthEntries * 4 > pack.size() ||
        levels + kLevelRows * kLevelRowSize > pack.size())
        return Error("resident pack tables run past its end");

    GameData data;
    data.source_path = source;
    for (size_t n = 0; n < 255 && items + (n + 1) * 32 <= pack.size(); ++n) {
        ItemRecord rec;
        std::copy_n(pack.begin() + static_cast<ptrdiff_t>(items + n * 32), 32, rec.begin());
        data.item_records.push_back(rec);
    }
    for (size_t t = 0; t < kGrowthTables; ++t) {
        for (size_t e = 0; e < kGrowthEntries; ++e)
            data.stat_growth[t][e] = vq::ReadS32(&pack[growth + (t * kGrowthEntries + e) * 4]);
    }
    for (size_t row = 0; row < kLevelRows; ++row) {
        data.level_max_hp[row] = vq::ReadU16(&pack[levels + row * kLevelRowSize]);
        data.level_bag_slots[row] = pack[levels + row * kLevelRowSize + 7];
    }
    bool ok = data.level_bag_slots[0] != 0 && data.stat_growth[6][0] == 0;
    // Each ID from 63 to 199 must have a record carrying that same ID, so a table found at a wrong
    // offset is rejected; the loop ends at the first miss.
    for (int id = 63; id <= 199 && ok; ++id)
        ok = data.item_record(static_cast<uint8_t>(id)) != nullptr;
    if (!ok)
        return Error("this does not look like the Vantor Qel (USA) disc (item table check failed)");
    return data;
}

void set_game_data(GameDataRef data)
{
    std::unique_lock guard(s_lock);
    s_gameData = std::move(data);
}

GameDataRef game_data()
{
    // The result is copied under the shared lock, so a holder keeps its data alive even when
    // set_game_data replaces it later.
    std::shared_lock guard(s_lock);
    return s_gameData;
}

Result<GameDataRef> load_disc(const fs::path &path)
{
    Result<GameData> data = GameData::from_disc_image(path);
    if (!data) return data.error().context("cannot read game data from " + path.string());
    auto ref = std::make_shared<const GameData>(std::move(*data));
    // Reached only after a complete parse, so a failed load leaves the previously published data
    // in place.
    set_game_data(ref);
    return GameDataRef(ref);
}

// [SECTION] Configured images

std::vector<fs::path> game_config_files()
{
    // The order is a priority: configured_disc_images keeps it, and load_configured_disc stops at
    // the first image that loads.
    std::vector<fs::path> out;
    if (auto settings = card_location::settings_dir()) out.push_back(*settings / "vantor-qel.toml");
    if (auto exe = card_location::executable_dir()) out.push_back(*exe / "vantor-qel.toml");
    out.push_back(fs::path(".") / "vantor-qel.toml");
    return out;
}

namespace
{

// The value of a `discN = ...` line: a basic string with escapes or a
// literal string; unquoted values are not paths the game writes.
std::optional<std::string> DiscValue(const std::string &value)
{
    if (value.empty()) return std::nullopt;
    std::string out;
    if (value[0] == '"') {
        for (size_t i = 1; i < value.size(); ++i) {
            char c = value[i];
            if (c == '"') return out;
            if (c == '\\') {
                // A backslash takes the next character with it, so `"a\"b"` gives `a"b` instead of
                // ending early, and `\\` gives one backslash. Text after the closing quote is
                // ignored.
                if (++i >= value.size()) return std::nullopt;
                char e = value[i];
                out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
            } else {
                out += c;
            }
        }
        return std::nullopt;
    }
    if (value[0] == '\'') {
        size_t close = value.find('\'', 1);
        return value.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    return std::nullopt;
}

} // namespace

std::vector<fs::path> configured_disc_images()
{
    std::vector<fs::path> out;
    for (const fs::path &file : game_config_files()) {
        Result<std::string> text = ReadText(file);
        if (!text) continue;
        bool inDiscs = false;
        for (const std::string &raw : Lines(*text)) {
            std::string line = Trim(raw);
            if (!line.empty() && line[0] == '[') {
                inDiscs = line == "[discs]";
                continue;
            }
            size_t eq = line.find('=');
            if (!inDiscs || eq == std::string::npos) continue;
            std::string key = Trim(std::string_view(line).substr(0, eq));
            // Any key starting with `disc` is accepted and its number is not examined; the order
            // of the lines decides which image is tried first.
            if (key.size() < 4 || key.rfind("disc", 0) != 0) continue;
            std::optional<std::string> value =
                DiscValue(Trim(std::string_view(line).substr(eq + 1)));
            if (!value || value->empty()) continue;
            fs::path path(*value);
            if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(path);
        }
    }
    return out;
}

GameDataRef load_configured_disc()
{
    for (const fs::path &path : configured_disc_images()) {
        // A failed image is passed over and its error dropped. Null means that no image loaded, in
        // which case data published earlier stays current.
        if (Result<GameDataRef> data = load_disc(path)) return *data;
    }
    return nullptr;
}

} // namespace editor::disc
