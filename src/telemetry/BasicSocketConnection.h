#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "telemetry/DataIO.h"

// A blocking-style TCP stream over a POSIX socket. Every wait (connecting,
// reading, writing) is bounded by a time-out and can be cut short from
// another thread with interrupt(), so the owning thread can always be
// stopped. Failures come back as false results, never as exceptions.
class BasicSocketConnection : public DataIO {
public:
    enum class State { Closed, Opening, Opened, Reading, Writing, EndOfData, Failed };

    // Longest line readLine accepts; a longer one is a failure.
    static constexpr int kMaxLineLength = 64 * 1024;

    BasicSocketConnection();
    ~BasicSocketConnection() override;
    BasicSocketConnection(const BasicSocketConnection&) = delete;
    BasicSocketConnection& operator=(const BasicSocketConnection&) = delete;

    bool readExact(void* bytes, int n) override;
    bool writeBytes(const void* bytes, int n) override;
    bool readLine(std::string& line) override;
    bool writeText(const std::string& text) override;
    bool hadError() const override { return error_; }

    // Remembers host and port; does not connect. A host holding CR or LF is
    // refused (it would end up in a header line).
    bool setHost(const std::string& host, int port);
    bool connect();
    void close();
    bool isConnected() const;
    // Data has been delivered and the end of data has not been seen.
    bool isReading() const { return state_ == State::Reading; }
    // True when data (or the end of data) can be read now or arrives
    // within the time.
    bool waitForData(int milliseconds);
    const std::string& host() const { return host_; }
    int port() const { return port_; }
    State state() const { return state_; }

    // Longest wait for a connection or for the next bytes of a read or
    // write already under way.
    void setIoTimeout(int milliseconds) { ioTimeoutMs_ = milliseconds; }
    // Makes every current and later wait return at once (for shutdown).
    // Safe to call from any thread.
    void interrupt();
    bool isInterrupted() const { return interrupted_.load(std::memory_order_acquire); }

private:
    enum class Wait { Ready, TimedOut, Interrupted, Failed };
    Wait waitFor(short events, int milliseconds);
    // Reads more bytes into the input buffer; false at end of data or failure.
    bool fill();
    size_t buffered() const { return inBuffer_.size() - inPosition_; }
    void fail();

    std::string host_;
    int port_ = 0;
    int socket_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    State state_ = State::Closed;
    bool error_ = false;
    std::atomic<int> ioTimeoutMs_{10000};
    std::atomic<bool> interrupted_{false};
    std::vector<uint8_t> inBuffer_;
    size_t inPosition_ = 0;
};
