#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "telemetry/DataIO.h"
#include "telemetry/Serialisable.h"
#include "telemetry/TextMap.h"

// A response as read from the server: status line, headers and body.
class HTTPResponse : public Serialisable {
public:
    // Limits on what a server may make the client hold: one head, one body.
    static constexpr int kMaxHeadLength = 64 * 1024;
    static constexpr int kMaxBodyLength = 16 * 1024 * 1024;

    // Reads one response from the connection. False when no complete,
    // parsable response arrived (the caller then closes and retries).
    bool read(DataIO& io);
    // Parses the status line and header lines (each ended by CR LF).
    bool parseHead(const std::string& head);

    const std::string& version() const { return version_; }
    const std::string& reason() const { return reason_; }
    int statusCode() const { return statusCode_; }
    const TextMap& headers() const { return headers_; }
    const std::vector<uint8_t>& body() const { return body_; }
    int bodyLength() const { return bodyLength_; }

    // Status line, headers and body as a server would send them.
    int serialise(const uint8_t** bytes) override;
    // Reads the fields from a stored response; statusCode stays 0 when the
    // bytes hold no readable response.
    void deserialise(const uint8_t* bytes, int length) override;

    // atoi without its undefined overflow: leading blanks, an optional
    // sign, decimal digits; the value saturates at the int range.
    static int parseDecimal(const std::string& text);

private:
    std::string version_;
    std::string reason_;
    int statusCode_ = 0;
    TextMap headers_;
    std::vector<uint8_t> body_;
    int bodyLength_ = 0;
    std::vector<uint8_t> text_;
};
