/*
 * Serves HTTP on the loopback interface: one thread accepts connections and starts a worker thread
 * for each, which reads a request, records it, calls the responder and closes the socket. The test
 * thread, the accept thread and the workers share stop_, connections_ and requests_ under mutex_,
 * and arrived_ wakes a test waiting for requests. Shutdown runs in the same direction as the data:
 * the accept thread ends first, then the workers, and the listening socket is closed last.
 */
#include "LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

LocalHttpServer::LocalHttpServer(Responder responder, bool listenNow) : responder_(std::move(responder)) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so getsockname must read the number back after
    // bind.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(s);
        return;
    }
    // Set only once bind and getsockname have both succeeded; on an earlier return it stays -1,
    // which is what ok() tests.
    listenSocket_ = s;
    port_ = ntohs(address.sin_port);
    if (listenNow) startListening();
}

void LocalHttpServer::startListening() {
    // The joinable check makes a second call do nothing; assigning to a running std::thread would
    // terminate the process.
    if (listenSocket_ < 0 || thread_.joinable()) return;
    ::listen(listenSocket_, 8);
    thread_ = std::thread([this] { run(); });
}

LocalHttpServer::~LocalHttpServer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    // The accept thread must be joined before the loop below, because it appends to workers_.
    // Joining a worker waits for its responder to return.
    if (thread_.joinable()) thread_.join();
    for (std::thread& worker : workers_) worker.join();
    if (listenSocket_ >= 0) ::close(listenSocket_);
}

void LocalHttpServer::run() {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_) return;
        }
        pollfd p{listenSocket_, POLLIN, 0};
        // The 50 ms limit bounds how long a stop request goes unnoticed while no client connects.
        if (::poll(&p, 1, 50) <= 0) continue;
        int client = ::accept(listenSocket_, nullptr, nullptr);
        if (client < 0) continue;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++connections_;
        }
        // Each connection is served on its own thread, so a responder that
        // stalls does not hold up the next connection.
        workers_.emplace_back([this, client] { serve(client); });
    }
}

void LocalHttpServer::serve(int client) {
    std::string request;
    if (readRequest(client, request)) {
        int index;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Taken under the same lock as the push, so the index is the request's position in
            // requests() even when workers finish reading together.
            index = static_cast<int>(requests_.size());
            requests_.push_back(request);
        }
        arrived_.notify_all();
        if (responder_) responder_(client, index, request);
    }
    ::close(client);
}

bool LocalHttpServer::readRequest(int socket, std::string& request) {
    size_t headEnd = std::string::npos;
    size_t wanted = 0;
    char buffer[4096];
    for (;;) {
        if (headEnd == std::string::npos) {
            headEnd = request.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                headEnd += 4;
                size_t at = request.find("Content-Length: ");
                // The offset 16 skips the header name, colon and space. A match at or after
                // headEnd belongs to the body and is ignored. With a 50-byte head and a length of
                // 10, wanted becomes 60.
                size_t length = (at != std::string::npos && at < headEnd)
                                    ? std::strtoul(request.c_str() + at + 16, nullptr, 10)
                                    : 0;
                wanted = headEnd + length;
            }
        }
        if (headEnd != std::string::npos && request.size() >= wanted) return true;
        pollfd p{socket, POLLIN, 0};
        // The five seconds apply to each wait, not to the whole request. A request cut off by
        // time-out or close is not recorded.
        if (::poll(&p, 1, 5000) <= 0) return false;
        ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) return false;
        request.append(buffer, static_cast<size_t>(got));
    }
}

bool LocalHttpServer::waitForRequests(int n, int milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is checked before sleeping, so requests recorded before the call count too.
    return arrived_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                             [&] { return static_cast<int>(requests_.size()) >= n; });
}

std::vector<std::string> LocalHttpServer::requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

int LocalHttpServer::connections() {
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
}

void LocalHttpServer::sendText(int socket, const std::string& text) {
    size_t sent = 0;
    while (sent < text.size()) {
        // send may take only part of the text, so the loop resumes at sent. MSG_NOSIGNAL makes a
        // closed peer an error return instead of a SIGPIPE that would end the test process.
        ssize_t n = ::send(socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

void LocalHttpServer::pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

std::string LocalHttpServer::okResponse(const std::string& body) {
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
