#pragma once

#include <QList>

// A port on 127.0.0.1 that takes no further connection: a socket listening with a
// backlog of 0 whose queue is filled here, so connect() hangs there until it times
// out. The sockets close with the object.
class HangingPort
{
public:
    HangingPort();
    ~HangingPort();
    HangingPort(const HangingPort &) = delete;
    HangingPort &operator=(const HangingPort &) = delete;
    int port() const { return m_port; }

private:
    int m_listener = -1;
    QList<int> m_queued;
    int m_port = 0;
};
