#pragma once
// The listening side shared by the loopback test servers.

#include <atomic>
#include <functional>

namespace testsupport {

// A socket listening on 127.0.0.1 at `requested` (0: a free port), whose number `port` receives; -1
// when that failed.
int listen_on_loopback(int requested, int& port);

// Accepts connection after connection on `fd` until `stop` is set, handing each to `answer` and
// closing it afterwards.
void accept_until_stopped(int fd, const std::atomic<bool>& stop, const std::function<void(int client)>& answer);

}  // namespace testsupport
