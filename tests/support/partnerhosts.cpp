#include "partnerhosts.h"

#include <QJsonDocument>

#include <curl/curl.h>

PartnerHosts::~PartnerHosts()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool PartnerHosts::start(int count, int delayMs)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(QUILLOX_SYSTEM_PYTHON),
                    {QStringLiteral(QUILLOX_TEST_SUPPORT_DIR "/partnerhosts.py"), QStringLiteral("--hosts"),
                     QString::number(count), QStringLiteral("--delay-ms"), QString::number(delayMs)});
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start the partner hosts: ") + m_process.errorString();
        return false;
    }
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(20000)) {
            m_error = QStringLiteral("the partner hosts printed no ports");
            return false;
        }
    }
    const QJsonObject ports = QJsonDocument::fromJson(m_process.readLine()).object();
    m_controlPort = ports.value(QStringLiteral("control")).toInt();
    const QJsonObject hosts = ports.value(QStringLiteral("hosts")).toObject();
    for (auto it = hosts.begin(); it != hosts.end(); ++it)
        m_ports.insert(it.key(), it.value().toInt());
    if (m_controlPort <= 0 || m_ports.size() != count) {
        m_error = QStringLiteral("the partner hosts printed no valid ports");
        return false;
    }
    return true;
}

QString PartnerHosts::url(int host, const QString &path) const
{
    return QStringLiteral("http://%1:%2%3").arg(hostName(host)).arg(m_ports.value(hostName(host))).arg(path);
}

QString PartnerHosts::code()
{
    return QStringLiteral("<a href=\"http://www.mysite.example/\">My Site</a>");
}

QByteArray PartnerHosts::askControl(const QString &path) const
{
    CURL *curl = curl_easy_init();
    const QByteArray address
        = QStringLiteral("http://127.0.0.1:%1%2").arg(m_controlPort).arg(path).toLatin1();
    QByteArray body;
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char *data, size_t size, size_t count, void *out) {
            static_cast<QByteArray *>(out)->append(data, qsizetype(size * count));
            return size * count;
        });
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return result == CURLE_OK ? body : QByteArray();
}

void PartnerHosts::resetCounts() const
{
    askControl(QStringLiteral("/reset"));
}

QJsonObject PartnerHosts::statsOf(int host) const
{
    return QJsonDocument::fromJson(askControl(QStringLiteral("/stats")))
        .object()
        .value(QStringLiteral("hosts"))
        .toObject()
        .value(hostName(host))
        .toObject();
}

int PartnerHosts::requests(int host) const
{
    return statsOf(host).value(QStringLiteral("requests")).toInt(-1);
}

int PartnerHosts::requests(int host, const QString &path) const
{
    return statsOf(host).value(QStringLiteral("paths")).toObject().value(path).toInt(0);
}

int PartnerHosts::maxConnections(int host) const
{
    return statsOf(host).value(QStringLiteral("max_connections")).toInt(-1);
}
