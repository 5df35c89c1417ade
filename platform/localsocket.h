// Local stream sockets (AF_UNIX) named by a path: what the single-instance hand-over needs, with no networking
// library behind it.
//
// Every descriptor returned here is close-on-exec and non-blocking; the calls that wait take a time limit in
// milliseconds and wait with poll. Writes never raise SIGPIPE: a peer that went away is an error. Errors give
// -1 (or false) with the system's reason in errno.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// A socket listening at `path` with room for `backlog` connections that wait to be accepted. The socket file is
// made readable and writable by the user alone. An existing file at `path` makes it fail (remove it first).
int listenlocal(const std::string& path, int backlog);
// The next waiting connection of a listening socket, or -1 when none waits.
int acceptlocal(int listener);
// Connects to the socket at `path`, waiting at most `waitms` for the server to accept; -1 when nothing listens
// there, the path is no socket, or the wait ends.
int connectlocal(const std::string& path, int waitms);
// The user id of the process at the other end of a connected socket; -1 when the system does not tell.
long localpeeruid(int fd);
// Writes every byte, waiting at most `waitms` for room; false when the peer went away or the time is up.
bool sendlocal(int fd, const char* data, std::size_t size, int waitms);
// Reads what has arrived, at most `size` bytes, waiting at most `waitms` (0: no wait) for the first byte: the
// count read, 0 when the peer closed its end, -1 when nothing came in time (errno EAGAIN) or on an error.
long receivelocal(int fd, char* data, std::size_t size, int waitms);
void closelocal(int fd);

}  // namespace platform
