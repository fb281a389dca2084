/*
 * Fetches one URL with a fresh libcurl handle and blocks until the transfer ends. Only a failed
 * transfer gives no value: an error status such as 404 still returns its body.
 */
#include "loopbackget.h"

#include <curl/curl.h>

std::optional<QByteArray> loopbackGet(const QByteArray &url)
{
    CURL *curl = curl_easy_init();
    QByteArray body;
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Our own server, also when it speaks HTTPS with a test certificate.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    // The unary plus turns the lambda into a plain function pointer, which the variadic
    // curl_easy_setopt() needs.
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char *data, size_t size, size_t count, void *out) {
            static_cast<QByteArray *>(out)->append(data, qsizetype(size * count));
            return size * count;
        });
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK)
        return std::nullopt;
    return body;
}
