/*
 * Opens a loopback listening socket and runs the accept loop that both test servers share,
 * handling one client at a time on the calling thread.
 */
#include "loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtGlobal>

namespace testsupport {

int listen_on_loopback(int requested, int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(quint16(requested));
    socklen_t len = sizeof addr;
    // getsockname reports the port really bound, which is the one chosen when `requested` is 0.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

void accept_until_stopped(int fd, const std::atomic<bool>& stop, const std::function<void(int client)>& answer) {
    while (!stop) {
        pollfd p{fd, POLLIN, 0};
        // The 50 ms poll lets a set `stop` end the loop within about that long.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int client = ::accept(fd, nullptr, nullptr);
        if (client < 0) continue;
        answer(client);
        ::close(client);
    }
}

}  // namespace testsupport
