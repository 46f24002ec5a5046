#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A tiny HTTP server on 127.0.0.1 for tests. For each connection it reads one request (head plus Content-Length body),
// records its bytes, then lets the test's responder answer on the socket before the connection is closed.
class LocalHttpServer {
public:
    // Called with the connection's socket, the request's index (0-based,
    // across connections) and the request bytes.
    using Responder = std::function<void(int socket, int index, const std::string& request)>;

    // Binds an ephemeral port; listens at once unless listenNow is false
    // (connections are then refused until startListening()).
    explicit LocalHttpServer(Responder responder, bool listenNow = true);
    ~LocalHttpServer();

    int port() const { return port_; }
    bool ok() const { return listenSocket_ >= 0; }
    void startListening();

    // Waits until at least n requests have arrived; false on time-out.
    bool waitForRequests(int n, int milliseconds);
    std::vector<std::string> requests();
    int connections();

    // Helpers for responders.
    static void sendText(int socket, const std::string& text);
    static void pause(int milliseconds);
    static std::string okResponse(const std::string& body);

private:
    void run();
    void serve(int client);
    bool readRequest(int socket, std::string& request);

    Responder responder_;
    int listenSocket_ = -1;
    int port_ = 0;
    bool stop_ = false;
    int connections_ = 0;
    std::vector<std::string> requests_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::thread thread_;
    std::vector<std::thread> workers_;
};
