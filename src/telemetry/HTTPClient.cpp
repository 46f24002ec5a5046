#include "telemetry/HTTPClient.h"

HTTPClient::HTTPClient(HTTPResponseHandler* handler) : handler_(handler) {}

HTTPClient::~HTTPClient() {
    stop_.store(true, std::memory_order_release);
    wake_.post();
    connection_.interrupt();
    waitFor();
    connection_.close();
    ScopeLock lock(lock_);
    queue_.clear();
}

bool HTTPClient::setHost(const std::string& host, int port) { return connection_.setHost(host, port); }

void HTTPClient::setMaxQueue(int n) {
    ScopeLock lock(lock_);
    maxQueue_ = n;
}

void HTTPClient::setAnswerTimeout(int milliseconds) {
    answerTimeoutMs_.store(milliseconds, std::memory_order_relaxed);
    connection_.setIoTimeout(milliseconds);
}

int HTTPClient::queuedCount() {
    ScopeLock lock(lock_);
    return static_cast<int>(queue_.size());
}

bool HTTPClient::enqueue(const HTTPRequest& request) {
    ScopeLock lock(lock_);
    if (static_cast<int>(queue_.size()) >= maxQueue_) {
        if (handler_) handler_->onQueueFull(connection_.host());
        return false;
    }
    auto copy = std::make_unique<HTTPRequest>(request.methodCode());
    copy->assign(request);
    queue_.push_back(std::move(copy));
    return true;
}

void HTTPClient::relax(int milliseconds) { wake_.waitFor(milliseconds); }

void HTTPClient::execute() {
    while (!stopping()) {
        bool empty;
        {
            ScopeLock lock(lock_);
            empty = queue_.empty();
        }
        if (empty) {
            // Cut short only by the destructor.
            if (connection_.isConnected())
                connection_.waitForData(kRetryDelayMs);
            else
                relax(kRetryDelayMs);
            continue;
        }
        if (!connection_.isConnected()) {
            if (connection_.connect()) continue;
            if (stopping()) break;
            if (handler_) handler_->onConnectFailed(connection_.host());
            relax(kRetryDelayMs);
            continue;
        }
        // A server that takes the connection but gives no answer (closes at
        // once, stays silent, sends garbage) is tried again after the same
        // pause as one that refuses it, never in a tight loop.
        if (!exchange() && !stopping()) relax(kRetryDelayMs);
    }
}

bool HTTPClient::exchange() {
    // The first request stays in the queue (and so stays alive) until this
    // thread removes it; enqueue only appends.
    HTTPRequest* request;
    {
        ScopeLock lock(lock_);
        request = queue_.front().get();
    }
    bool written;
    {
        ScopeLock requestLock(request->lock());
        request->setHeader("host", connection_.host());
        const uint8_t* text = nullptr;
        const int length = request->serialise(&text);
        written = length > 0 && connection_.writeBytes(text, length);
    }
    if (!written) {
        // Sent again on a fresh connection after the pause.
        connection_.close();
        return false;
    }
    if (!connection_.waitForData(answerTimeoutMs_.load(std::memory_order_relaxed))) {
        if (!stopping() && handler_) handler_->onTimeout(connection_.host());
        connection_.close();
        return false;
    }
    HTTPResponse response;
    if (!response.read(connection_)) {
        connection_.close();
        return false;
    }
    if (handler_) handler_->onResponse(*request, response);
    {
        ScopeLock lock(lock_);
        queue_.pop_front();
    }
    drainAndClose();
    return true;
}

void HTTPClient::drainAndClose() {
    // Whatever the server sends after the response is read and dropped
    // until it ends the connection; every request uses its own connection.
    std::string discarded;
    while (connection_.isReading() && connection_.readLine(discarded)) {
    }
    connection_.close();
}
