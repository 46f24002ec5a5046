#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Invalidatable.h"
#include "platform/Threads.h"
#include "telemetry/Serialisable.h"
#include "telemetry/TextMap.h"

// One HTTP/1.0 request: method, path, headers and body, and the request
// text built from them (cached until a setter changes a field).
class HTTPRequest : public Serialisable, public Invalidatable {
public:
    enum Method { kHead = 0, kGet, kPost, kPut, kDelete, kTrace, kOptions, kConnect };

    // Codes outside the table are kept but give an empty method text.
    explicit HTTPRequest(int methodCode);
    HTTPRequest(const HTTPRequest&) = delete;
    HTTPRequest& operator=(const HTTPRequest&) = delete;

    // Setters that take text refuse (return false, change nothing) a text
    // holding CR or LF, so no caller can add header lines of its own.
    bool setPath(const std::string& path);
    bool setHeader(const std::string& name, const std::string& value);
    bool setContentType(const std::string& type);
    void setBody(const void* bytes, int n);
    void setBodyText(const std::string& text);
    // Copies method text, path, headers and body (not contentType itself:
    // the copied Content-Type header carries it).
    void assign(const HTTPRequest& other);

    int methodCode() const { return methodCode_; }
    const std::string& methodText() const { return methodText_; }
    const std::string& contentType() const { return contentType_; }
    const std::string& path() const { return path_; }
    const TextMap& headers() const { return headers_; }
    const std::vector<uint8_t>& body() const { return body_; }
    int bodyLength() const { return static_cast<int>(body_.size()); }

    // The request line, the header lines in key order, an empty line, then
    // the body. The buffer belongs to the request.
    int serialise(const uint8_t** bytes) override;
    // Requests are only ever sent.
    void deserialise(const uint8_t*, int) override {}

    void invalidate() override { valid_ = false; }
    void validate() override { valid_ = true; }
    bool isValid() const override { return valid_; }

    // Held while the request is serialised and written.
    Mutex& lock() { return lock_; }

    static bool isHeaderSafe(const std::string& text);

private:
    std::string methodText_;
    int methodCode_;
    std::string contentType_ = "text/html";
    std::string path_;
    std::vector<uint8_t> body_;
    std::vector<uint8_t> requestText_;
    int requestLength_ = 0;
    TextMap headers_;
    bool valid_ = false;
    Mutex lock_;
};
