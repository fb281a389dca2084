#pragma once

#include <QString>

// A self-signed certificate for 127.0.0.1, made with openssl for one test's server:
// the certificate (which is also the authority the client trusts) and its key are
// written into folder. False when openssl failed.
bool makeTestCertificate(const QString &folder, QString *certificateFile, QString *keyFile);
