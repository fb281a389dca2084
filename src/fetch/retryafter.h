#pragma once

#include "fetch/fetchdetails.h"

#include <QDateTime>

#include <optional>

// A server that is busy (429 Too Many Requests, 503 Service Unavailable) may say in
// Retry-After when to ask again: a number of seconds, or a date. The seconds to wait
// from now, at most maxSeconds (a date passed is 0); none when the answer is neither
// status or names no time.
std::optional<int> retryAfterSeconds(const FetchDetails &details, const QDateTime &now, int maxSeconds);
