// The screenshot upload: both files and a short text as one multipart POST
// on the "screenshot-upload" thread. Notes and pictures travel only over
// https, or in clear to this machine's loopback address.
#include "host/host_curl.h"
#include "host/host_options.h"
#include "host/host_platform.h"
#include "host/host_version.h"
#include "host/screenshot_internal.h"

#include <SDL3/SDL.h>
#include <cjson/cJSON.h>

#include <cstdio>
#include <cstring>

namespace
{

// Sends one saved screenshot at a time from a worker thread. Starting an upload first joins the
// previous thread, then checks the address and fills the single shared job with copies of the
// caller's strings, and only then creates the thread. The worker reads that job without a lock, so
// no field may change until the join has returned. Success and failure are both reported on
// stderr, and the files on disk stay where they are.
struct UploadJob {
    char url[HOST_PATH_MAX];
    char png[HOST_PATH_MAX];
    char json[HOST_PATH_MAX];
    char content[512];
    char target[HOST_PATH_MAX]; // scheme, host and port: what messages print
    SDL_Thread *worker;
};

UploadJob host_screenshot_upload;

// Reports the full byte count, because libcurl takes a smaller number as a write error and aborts.
// Without a callback the server's reply would land on stdout.
size_t Host_DiscardCurlWrite(char *, size_t size, size_t count, void *)
{
    return size * count;
}

bool Post(const UploadJob *job)
{
    if (!job->url[0]) return false;
    CURL *curl = curl_easy_init();
    cJSON *payload = cJSON_CreateObject();
    char *text = nullptr;
    if (payload && cJSON_AddStringToObject(payload, "content", job->content))
        text = cJSON_PrintUnformatted(payload);
    cJSON_Delete(payload);
    curl_mime *form = curl ? curl_mime_init(curl) : nullptr;
    bool ok = curl && text && form;
    // Each step below runs only if the ones before it succeeded; after a failure `part` stays null
    // and control falls through to the shared cleanup.
    if (ok) {
        curl_mimepart *part = curl_mime_addpart(form);
        ok = part && curl_mime_name(part, "payload_json") == CURLE_OK &&
             curl_mime_data(part, text, CURL_ZERO_TERMINATED) == CURLE_OK &&
             curl_mime_type(part, "application/json") == CURLE_OK;
        part = ok ? curl_mime_addpart(form) : nullptr;
        ok = part && curl_mime_name(part, "files[0]") == CURLE_OK &&
             curl_mime_filedata(part, job->png) == CURLE_OK &&
             curl_mime_type(part, "image/png") == CURLE_OK;
        part = ok ? curl_mime_addpart(form) : nullptr;
        ok = part && curl_mime_name(part, "files[1]") == CURLE_OK &&
             curl_mime_filedata(part, job->json) == CURLE_OK &&
             curl_mime_type(part, "application/json") == CURLE_OK;
    }
    if (ok) {
        char agent[256];
        std::snprintf(agent, sizeof agent, "VantorQel/%s (%s; build %s)", HOST_VERSION_TEXT,
                      Host_PlatformName(), HOST_BUILD_ID);
        Host_CurlSetup(curl, job->url, agent, 30L);
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Host_DiscardCurlWrite);
        const long code = Host_CurlPerform(curl);
        // Only 2xx counts: 204 succeeds, 302 or 404 fails.
        ok = code >= 200 && code <= 299;
    }
    // Reached on failure too; these frees accept the null left by a step that did not happen.
    curl_mime_free(form);
    cJSON_free(text);
    if (curl) curl_easy_cleanup(curl);
    return ok;
}

int Host_ScreenshotUploadWorker(void *data)
{
    const UploadJob *job = static_cast<const UploadJob *>(data);
    if (Post(job))
        std::fprintf(stderr, "Screenshot uploaded to %s\n", job->target);
    else
        std::fprintf(stderr, "Screenshot upload failed (%s); local files kept.\n", job->target);
    return 0;
}

} // namespace

// Lets libcurl parse the URL and rebuilds the target from its parts, so a path, query or password
// never reaches the messages. `out` is emptied first and stays empty if parsing fails; a refused
// http host still gets its target written. The host comparison is literal, so localhost over http
// is refused.
int Host_ScreenshotTarget(const char *url, char *out, size_t size)
{
    if (size) out[0] = '\0';
    CURLU *u = curl_url();
    if (!u) return 0;
    char *scheme = nullptr, *host = nullptr, *port = nullptr;
    int allowed = 0;
    if (curl_url_set(u, CURLUPART_URL, url, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        curl_url_get(u, CURLUPART_PORT, &port, 0); // only when the URL names one
        std::snprintf(out, size, "%s://%s%s%s", scheme, host, port ? ":" : "", port ? port : "");
        allowed = std::strcmp(scheme, "https") == 0 ||
                  (std::strcmp(scheme, "http") == 0 && std::strcmp(host, "127.0.0.1") == 0);
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(u);
    return allowed;
}

void Host_ScreenshotStartUpload(const char *url, const char *png, const char *json,
                                const char *content)
{
    Host_ScreenshotJoinUpload();
    UploadJob &job = host_screenshot_upload;
    const int allowed = Host_ScreenshotTarget(url, job.target, sizeof job.target);
    if (!job.target[0]) std::snprintf(job.target, sizeof job.target, "invalid address");
    if (!allowed) {
        std::fprintf(stderr, "Screenshot upload failed (%s); local files kept.\n", job.target);
        return;
    }
    std::snprintf(job.url, sizeof job.url, "%s", url);
    std::snprintf(job.png, sizeof job.png, "%s", png);
    std::snprintf(job.json, sizeof job.json, "%s", json);
    std::snprintf(job.content, sizeof job.content, "%s", content);
    // The thread gets a pointer to the global job, which outlives this call; the caller's strings
    // need not.
    job.worker = SDL_CreateThread(Host_ScreenshotUploadWorker, "screenshot-upload", &job);
    if (!job.worker)
        std::fprintf(stderr, "Screenshot upload failed (%s): no thread; local files kept.\n",
                     job.target);
}

// Waiting also releases the SDL thread handle, so the pointer is cleared to keep a second call
// from waiting on it again.
void Host_ScreenshotJoinUpload(void)
{
    if (!host_screenshot_upload.worker) return;
    SDL_WaitThread(host_screenshot_upload.worker, nullptr);
    host_screenshot_upload.worker = nullptr;
}
