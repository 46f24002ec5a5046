#pragma once

#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/String.h"
#include "platform/Threads.h"
#include "telemetry/DataObject.h"
#include "telemetry/HTTPClient.h"

// Posts gameplay events as data-object trees to the telemetry service
// through its HTTP clients. Nothing is sent until the logger is enabled and
// has a client. Each event goes out as
//   SESSION = <machine identifier>
//     <event name>
//       <copy of the event data>
// in a POST to the telemetry path with the data-object content type.
class EventLogger : public HTTPResponseHandler {
public:
    static constexpr unsigned kInstanceCount = 5;
    static constexpr const char* kPath = "/servlet/quenServlet";
    static constexpr const char* kContentType = "bytes/DataObject";
    static constexpr int kClientQueue = 1000;
    static constexpr int kMessageBuffer = 1024;

    // The numbered process-wide logger (0..4; a larger index means 0),
    // created on first use and never destroyed.
    static EventLogger* getInstance(unsigned index);

    EventLogger() = default;
    // Clears the clients.
    ~EventLogger() override;
    EventLogger(const EventLogger&) = delete;
    EventLogger& operator=(const EventLogger&) = delete;

    // Starts a client for host and port; false (no client) when the host
    // holds CR or LF.
    bool addClient(const std::string& host, int port);
    // Stops and destroys every client; their unsent requests are dropped.
    void clearClients();
    int clientCount();
    void setEnabled(bool enabled) { enabled_.store(enabled, std::memory_order_release); }
    bool isEnabled() const { return enabled_.load(std::memory_order_acquire); }

    void logEvent(const String& name, const DOVariable& data);
    // printf-style text (at most kMessageBuffer - 1 characters; longer
    // texts are cut) sent as the string value of a "MSG" variable.
    void logMessage(const String& name, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Stream interface: text pieces and numbers make a sentence; a piece
    // ending in "=" names the value written next, which also becomes a
    // child of the record. send() posts the sentence and its named values.
    EventLogger& operator<<(const String& text);
    EventLogger& operator<<(const char* text) { return *this << String(text); }
    EventLogger& operator<<(int value);
    EventLogger& operator<<(float value);
    EventLogger& operator<<(double value) { return *this << static_cast<float>(value); }
    void send(const String& name);

    const String& pendingKey() const { return pendingKey_; }
    const DOVariable& record() const { return record_; }
    std::string text() const { return text_.str(); }

    // Outcomes are not observed.
    void onResponse(const HTTPRequest&, const HTTPResponse&) override {}
    void onTimeout(const std::string&) override {}
    void onConnectFailed(const std::string&) override {}
    void onQueueFull(const std::string&) override {}

private:
    String pendingKey_;
    DOVariable record_;
    Mutex clientsLock_;
    std::vector<std::unique_ptr<HTTPClient>> clients_;
    std::ostringstream text_;
    std::atomic<bool> enabled_{false};
};
