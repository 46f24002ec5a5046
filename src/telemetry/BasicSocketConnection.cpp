/*
 * Gives a blocking-style TCP client on top of a non-blocking socket: connecting, reading and
 * writing try the system call first and, when it would block, sleep in one shared poll wait that
 * has a timeout and can be cut short through a pipe. Reads are served from an internal buffer that
 * is refilled from the socket when it runs dry, while writes go straight out. A state and an error
 * flag record the outcome, so a false result from a read without the error flag can mean that the
 * peer ended the stream.
 */
#include "telemetry/BasicSocketConnection.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "telemetry/HTTPRequest.h"

namespace {
constexpr size_t kReadChunk = 4096;
}

BasicSocketConnection::BasicSocketConnection() {
    int fds[2];
    // Non-blocking, so that interrupt() cannot hang on a full pipe.
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
        wakeRead_ = fds[0];
        wakeWrite_ = fds[1];
    }
}

BasicSocketConnection::~BasicSocketConnection() {
    close();
    if (wakeRead_ >= 0) ::close(wakeRead_);
    if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

// A refused host leaves the previous host and port in place. The port's range is checked in
// connect(), which is also where a new host takes effect.
bool BasicSocketConnection::setHost(const std::string& host, int port) {
    if (!HTTPRequest::isHeaderSafe(host)) return false;
    host_ = host;
    port_ = port;
    return true;
}

void BasicSocketConnection::interrupt() {
    // The flag is set before the byte is written, so a thread woken by the pipe also finds
    // isInterrupted() true and connect() tries no further address.
    interrupted_.store(true, std::memory_order_release);
    if (wakeWrite_ >= 0) {
        const char byte = 1;
        ssize_t ignored = ::write(wakeWrite_, &byte, 1);
        (void)ignored;
    }
}

bool BasicSocketConnection::isConnected() const {
    return state_ == State::Opening || state_ == State::Opened || state_ == State::Reading || state_ == State::Writing;
}

// Leaves the descriptor open but makes isConnected() false; the next close(), or the connect()
// that calls it, releases the socket.
void BasicSocketConnection::fail() {
    error_ = true;
    state_ = State::Failed;
}

BasicSocketConnection::Wait BasicSocketConnection::waitFor(short events, int milliseconds) {
    if (isInterrupted()) return Wait::Interrupted;
    if (socket_ < 0) return Wait::Failed;
    pollfd fds[2] = {{socket_, events, 0}, {wakeRead_, POLLIN, 0}};
    const int count = wakeRead_ >= 0 ? 2 : 1;
    // A fixed deadline keeps signals from stretching the wait: with 5000 ms, a signal after 2000
    // ms leaves 3000 for the next poll.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const int timeout = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        const int ready = ::poll(fds, static_cast<nfds_t>(count), timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return Wait::Failed;
        }
        // Tested before the timeout and readiness, so an interrupt wins over both. The wake byte
        // is not drained here, which makes later waits end at once too.
        if (isInterrupted() || (count == 2 && (fds[1].revents & POLLIN))) return Wait::Interrupted;
        if (ready == 0) return Wait::TimedOut;
        // Hang-up and errors count as ready: the next read or write sees them.
        if (fds[0].revents & (events | POLLHUP | POLLERR | POLLNVAL)) return Wait::Ready;
    }
}

bool BasicSocketConnection::connect() {
    close();
    error_ = false;
    if (host_.empty() || port_ <= 0 || port_ > 65535 || isInterrupted()) {
        error_ = true;
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port_);
    if (::getaddrinfo(host_.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
        error_ = true;
        return false;
    }
    // Tries the resolved addresses in order until one connects; each gets the full timeout of its
    // own.
    for (addrinfo* a = found; a && state_ != State::Opened && !isInterrupted(); a = a->ai_next) {
        socket_ = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (socket_ < 0) continue;
        state_ = State::Opening;
        bool connected = ::connect(socket_, a->ai_addr, a->ai_addrlen) == 0;
        if (!connected && errno == EINPROGRESS && waitFor(POLLOUT, ioTimeoutMs_) == Wait::Ready) {
            int socketError = 0;
            socklen_t size = sizeof socketError;
            // Writability only says that the attempt has finished; SO_ERROR tells whether it
            // succeeded.
            connected = ::getsockopt(socket_, SOL_SOCKET, SO_ERROR, &socketError, &size) == 0 && socketError == 0;
        }
        if (connected) {
            state_ = State::Opened;
        } else {
            ::close(socket_);
            socket_ = -1;
            state_ = State::Closed;
        }
    }
    ::freeaddrinfo(found);
    if (state_ != State::Opened) error_ = true;
    return state_ == State::Opened;
}

void BasicSocketConnection::close() {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
    state_ = State::Closed;
    // Unread bytes belong to the old connection and must not be read as part of the next one.
    inBuffer_.clear();
    inPosition_ = 0;
}

// True can also mean a hang-up or socket error, which the following read then discovers. A timeout
// returns false without setting the error flag.
bool BasicSocketConnection::waitForData(int milliseconds) {
    if (buffered() > 0) return true;
    if (!isConnected()) return false;
    return waitFor(POLLIN, milliseconds) == Wait::Ready;
}

bool BasicSocketConnection::fill() {
    // Restarting an emptied buffer keeps it from growing over a long connection.
    if (inPosition_ >= inBuffer_.size()) {
        inBuffer_.clear();
        inPosition_ = 0;
    }
    for (;;) {
        if (!isConnected()) return false;
        const size_t old = inBuffer_.size();
        inBuffer_.resize(old + kReadChunk);
        const ssize_t got = ::recv(socket_, inBuffer_.data() + old, kReadChunk, 0);
        // Trims the chunk to what arrived, so that no filler bytes count as buffered data.
        inBuffer_.resize(old + (got > 0 ? static_cast<size_t>(got) : 0));
        if (got > 0) {
            state_ = State::Reading;
            return true;
        }
        if (got == 0) {
            // An orderly end by the peer is not an error, so error_ stays as it was.
            state_ = State::EndOfData;
            return false;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            fail();
            return false;
        }
        if (waitFor(POLLIN, ioTimeoutMs_) != Wait::Ready) {
            fail();
            return false;
        }
    }
}

// On false, bytes received so far are already copied out and consumed. Zero bytes succeed without
// touching the socket.
bool BasicSocketConnection::readExact(void* bytes, int n) {
    error_ = false;
    if (n < 0) {
        error_ = true;
        return false;
    }
    uint8_t* out = static_cast<uint8_t*>(bytes);
    size_t wanted = static_cast<size_t>(n);
    while (wanted > 0) {
        if (buffered() == 0 && !fill()) return false;
        const size_t take = buffered() < wanted ? buffered() : wanted;
        std::memcpy(out, inBuffer_.data() + inPosition_, take);
        inPosition_ += take;
        out += take;
        wanted -= take;
    }
    return true;
}

bool BasicSocketConnection::readLine(std::string& line) {
    error_ = false;
    line.clear();
    for (;;) {
        const uint8_t* start = inBuffer_.data() + inPosition_;
        const void* newline = buffered() ? std::memchr(start, '\n', buffered()) : nullptr;
        const size_t lineBytes =
            newline ? static_cast<size_t>(static_cast<const uint8_t*>(newline) - start) : buffered();
        // Checked before appending, so a peer that sends no newline cannot grow the line past the
        // limit. A trailing carriage return counts towards it.
        if (line.size() + lineBytes > static_cast<size_t>(kMaxLineLength)) {
            fail();
            return false;
        }
        line.append(reinterpret_cast<const char*>(start), lineBytes);
        inPosition_ += lineBytes;
        if (newline) {
            ++inPosition_;
            break;
        }
        if (!fill()) {
            // A last line without an ending still counts as a line.
            if (error_ || line.empty()) return false;
            break;
        }
    }
    // Done on the assembled line, so a CR and LF that arrive in separate chunks are still both
    // removed.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool BasicSocketConnection::writeBytes(const void* bytes, int n) {
    error_ = false;
    if (n < 0 || !isConnected()) {
        error_ = true;
        return false;
    }
    const uint8_t* at = static_cast<const uint8_t*>(bytes);
    size_t left = static_cast<size_t>(n);
    const State before = state_;
    state_ = State::Writing;
    while (left > 0) {
        // A send may take only part of the data, so the loop continues from there. MSG_NOSIGNAL
        // turns a closed peer into an error return instead of a SIGPIPE.
        const ssize_t sent = ::send(socket_, at, left, MSG_NOSIGNAL);
        if (sent > 0) {
            at += sent;
            left -= static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(POLLOUT, ioTimeoutMs_) == Wait::Ready)
            continue;
        fail();
        return false;
    }
    state_ = before == State::Writing ? State::Opened : before;
    return true;
}

bool BasicSocketConnection::writeText(const std::string& text) {
    return writeBytes(text.data(), static_cast<int>(text.size()));
}
