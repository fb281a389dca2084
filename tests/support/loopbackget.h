#pragma once

#include <QByteArray>

#include <optional>

// The body of a GET from one of the tests' own servers on a loopback address (HTTPS
// with a test certificate taken as it is); none when no answer came.
std::optional<QByteArray> loopbackGet(const QByteArray &url);
