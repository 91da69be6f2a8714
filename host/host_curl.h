// What every transfer of the host sets up the same way: address, user
// agent, http(s) only, a 10-second connect limit, no signals.
#pragma once

#include <curl/curl.h>

/// Sets the common options of one easy transfer; `seconds` bounds it whole.
inline void Host_CurlSetup(CURL *curl, const char *url, const char *agent, long seconds)
{
    curl_easy_setopt(curl, CURLOPT_URL, url);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, seconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
}

/// Runs the transfer; the HTTP response code, or 0 when the transfer failed.
inline long Host_CurlPerform(CURL *curl)
{
    long code = 0;
    if (curl_easy_perform(curl) != CURLE_OK ||
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK)
        return 0;
    return code;
}
