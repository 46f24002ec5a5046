#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <string>

#include "platform/Threads.h"
#include "telemetry/BasicSocketConnection.h"
#include "telemetry/HTTPRequest.h"
#include "telemetry/HTTPResponse.h"

// Receives the outcome of every exchange. All calls come from the client's
// thread, except onQueueFull, which runs on the thread that enqueues.
class HTTPResponseHandler {
public:
    virtual ~HTTPResponseHandler() = default;
    virtual void onResponse(const HTTPRequest& request, const HTTPResponse& response) = 0;
    virtual void onTimeout(const std::string& host) = 0;
    virtual void onConnectFailed(const std::string& host) = 0;
    virtual void onQueueFull(const std::string& host) = 0;
};

// Sends queued requests to one host, one at a time and in order, from a
// thread of its own. A request leaves the queue only once a response to it
// has been read; otherwise it is sent again on a fresh connection, after the
// same pause as follows a refused connection.
class HTTPClient : public Thread {
public:
    static constexpr int kDefaultMaxQueue = 100;
    static constexpr int kRetryDelayMs = 500;
    static constexpr int kDefaultAnswerTimeoutMs = 10000;

    explicit HTTPClient(HTTPResponseHandler* handler);
    // Stops and joins the thread; queued requests are dropped unsent.
    ~HTTPClient() override;

    // False (nothing changed) for a host holding CR or LF. Called before
    // start(): the sending thread reads the host without a lock.
    bool setHost(const std::string& host, int port);
    void setMaxQueue(int n);
    // Queues a copy of the request; false (after onQueueFull) when the
    // queue already holds maxQueue requests.
    bool enqueue(const HTTPRequest& request);
    int queuedCount();
    const std::string& host() const { return connection_.host(); }

    // How long to wait for the first bytes of an answer, and for each
    // further piece of it.
    void setAnswerTimeout(int milliseconds);

protected:
    void execute() override;
    void cleanup() override { connection_.close(); }

private:
    void relax(int milliseconds);
    // Sends the first queued request and reads its answer; false when no
    // response was read (the request stays queued).
    bool exchange();
    void drainAndClose();
    bool stopping() const { return stop_.load(std::memory_order_acquire); }

    HTTPResponseHandler* handler_;
    BasicSocketConnection connection_;
    Mutex lock_;
    std::deque<std::unique_ptr<HTTPRequest>> queue_;
    int maxQueue_ = kDefaultMaxQueue;
    std::atomic<int> answerTimeoutMs_{kDefaultAnswerTimeoutMs};
    std::atomic<bool> stop_{false};
    Trigger wake_;
};
