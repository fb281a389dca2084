/*
 * Fills the accept queue of a loopback listener that never calls accept(), so that a later
 * connect() gets no answer. The constructor does all the work and sets the port only once a
 * connection attempt has stalled; until then port() stays 0.
 */
#include "hangingport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

HangingPort::HangingPort()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // sin_port is still 0, so the kernel picks a port, and getsockname() writes it back into
    // address for the clients below.
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0
        || ::listen(m_listener, 0) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    // Connections that complete sit in the queue, never accepted; once one does not
    // complete the queue is full and every further connect() hangs.
    for (int i = 0; i < 8; ++i) {
        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address);
        pollfd wait{client, POLLOUT, 0};
        // A non-blocking connect reports its completion as writability, so 300 ms without it count
        // as a stall.
        const bool connected = ::poll(&wait, 1, 300) == 1;
        m_queued.append(client);
        if (!connected) {
            m_port = ntohs(address.sin_port);
            return;
        }
    }
}

HangingPort::~HangingPort()
{
    for (int client : m_queued)
        ::close(client);
    if (m_listener >= 0)
        ::close(m_listener);
}
