/*
 * Defines sendto and sendmsg so calls in the process reach these versions first. Each call counts
 * the datagram sockets it is used on, and those among them sent beyond loopback. It then forwards
 * to the next definition, which dlsym(RTLD_NEXT) finds. The counters are atomic because senders
 * may run on several threads.
 */
#include "DatagramLog.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>

namespace {

std::atomic<int> g_sent{0};
std::atomic<int> g_beyondLoopback{0};

bool loopback(const sockaddr* address) {
    if (address == nullptr) {
        return true;
    }
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        return IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr) != 0;
    }
    return true; // local sockets
}

// Counts one datagram to `address`, or to the peer of a connected socket.
void count(int fd, const sockaddr* address) {
    // For a connected socket without an address the peer is used. If getpeername fails, the
    // address stays null and counts as loopback.
    sockaddr_storage peer{};
    if (address == nullptr) {
        socklen_t length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
            address = reinterpret_cast<const sockaddr*>(&peer);
        }
    }
    int type = 0;
    socklen_t typeLength = sizeof type;
    // Stream sockets and sockets whose type cannot be read are not counted.
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_DGRAM) {
        return;
    }
    ++g_sent;
    if (!loopback(address)) {
        ++g_beyondLoopback;
    }
}

template <typename F> F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

namespace datagrams {

int sent() {
    return g_sent;
}

int sentBeyondLoopback() {
    return g_beyondLoopback;
}

} // namespace datagrams

extern "C" {

ssize_t sendto(int fd, const void* data, size_t size, int flags, const sockaddr* address,
               socklen_t addressLength) {
    using Send = ssize_t (*)(int, const void*, size_t, int, const sockaddr*, socklen_t);
    // Resolved once, on the first call, and reused afterwards.
    static const Send real = next<Send>("sendto");
    count(fd, address);
    return real(fd, data, size, flags, address, addressLength);
}

ssize_t sendmsg(int fd, const msghdr* message, int flags) {
    using Send = ssize_t (*)(int, const msghdr*, int);
    static const Send real = next<Send>("sendmsg");
    count(fd, message != nullptr ? static_cast<const sockaddr*>(message->msg_name) : nullptr);
    return real(fd, message, flags);
}

} // extern "C"
