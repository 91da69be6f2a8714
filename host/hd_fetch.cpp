// One HTTP transfer of the HD pack job: the catalog into memory or the
// archive onto disk, hashed as it streams.
#include "host/hd_pack_internal.h"
#include "host/host_curl.h"
#include "host/host_platform.h"
#include "host/host_version.h"

#include <cstring>

namespace
{

// curl stops the transfer when the returned count differs from the bytes it offered, so each 0
// here is an abort.
size_t HdWrite(char *data, size_t size, size_t count, void *user)
{
    HdTransfer *t = static_cast<HdTransfer *>(user);
    if (count && size > SIZE_MAX / count) return 0;
    const size_t bytes = size * count;
    if (host_hd.cancel.load()) return 0;
    if (t->out) {
        // `received` never passes `expected`, so the subtraction cannot wrap.
        if (bytes > t->expected - t->received) return 0; // longer than the catalog said
        const size_t written = std::fwrite(data, 1, bytes, t->out);
        HdShaAdd(&t->sha, data, written);
        t->received += written;
        return written;
    }
    // Catalog mode. `body` needs room for HD_BODY_MAX bytes plus the terminator written below.
    if (bytes > HD_BODY_MAX - t->body_length) return 0;
    std::memcpy(t->body + t->body_length, data, bytes);
    t->body_length += bytes;
    t->body[t->body_length] = '\0';
    return bytes;
}

// Scales the archive to 0-95: 500 of 1000 bytes gives 47. The catalog has no `out` and moves
// nothing. A nonzero return aborts, and curl calls this even when no data arrives, so a stalled
// transfer can still be cancelled.
int HdProgress(void *user, curl_off_t, curl_off_t now, curl_off_t, curl_off_t)
{
    const HdTransfer *t = static_cast<const HdTransfer *>(user);
    if (t->out && t->expected && now >= 0)
        host_hd.progress.store(int(uint64_t(now) * 95 / t->expected));
    return host_hd.cancel.load();
}

} // namespace

int HdRequest(const char *url, HdTransfer *transfer, const char *id)
{
    CURL *curl = curl_easy_init();
    if (!curl) return 0;
    const char *platform = Host_PlatformName();
    char agent[256], line[5][256];
    std::snprintf(agent, sizeof agent, "VantorQel/%s (%s; WebP; build %s)", HOST_VERSION_TEXT,
                  platform, HOST_BUILD_ID);
    std::snprintf(line[0], sizeof line[0], "X-VQ-Version: %s", HOST_VERSION_TEXT);
    std::snprintf(line[1], sizeof line[1], "X-VQ-Platform: %s", platform);
    std::snprintf(line[2], sizeof line[2], "X-VQ-Download-ID: %s", id);
    std::snprintf(line[3], sizeof line[3], "X-VQ-Build: %s", HOST_BUILD_ID);
    std::snprintf(line[4], sizeof line[4],
                  "X-VQ-HD-Features: underlay-v1,static-matte-v1,selective-matte-v1");
    curl_slist *headers = nullptr;
    bool ok = true;
    for (const char *h : line) {
        curl_slist *next = curl_slist_append(headers, h);
        // A failed append leaves the old list intact, so its pointer is kept for freeing.
        if (!next)
            ok = false;
        else
            headers = next;
    }
    if (ok) {
        Host_CurlSetup(curl, url, agent, 7200L);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        // Gives up after 60 seconds below 1024 bytes per second.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1024L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, HdWrite);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, transfer);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, HdProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, transfer);
        // Redirects are not followed, so they fail here like any status other than 200.
        ok = Host_CurlPerform(curl) == 200;
    }
    // curl does not copy the header list, so it must outlive the transfer.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return ok ? 1 : 0;
}
