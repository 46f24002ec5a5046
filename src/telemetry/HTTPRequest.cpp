/*
 * Keeps the parts of an HTTP/1.0 request in separate fields and joins them into one block of bytes
 * on demand. Setters that change something mark the joined bytes stale, and serialise rebuilds
 * them only then, so sending an unchanged request again reuses the same buffer. Content-Length and
 * Content-Type sit in the header map with the other headers, and setBody is what enters the length
 * there.
 */
#include "telemetry/HTTPRequest.h"

#include <cstdio>
#include <cstring>

namespace {
// Indexed by HTTPRequest::Method, so the order must follow that enum: kPost is 2 and picks "POST".
const char* const kMethodTexts[] = {"HEAD", "GET", "POST", "PUT", "DELETE", "TRACE", "OPTIONS", "CONNECT"};
}

HTTPRequest::HTTPRequest(int methodCode) : methodCode_(methodCode) {
    if (methodCode >= 0 && methodCode < static_cast<int>(sizeof kMethodTexts / sizeof kMethodTexts[0]))
        methodText_ = kMethodTexts[methodCode];
}

bool HTTPRequest::isHeaderSafe(const std::string& text) { return text.find_first_of("\r\n") == std::string::npos; }

bool HTTPRequest::setPath(const std::string& path) {
    if (!isHeaderSafe(path)) return false;
    // Setting the same path again keeps the cached bytes valid.
    if (path != path_) {
        path_ = path;
        invalidate();
    }
    return true;
}

bool HTTPRequest::setHeader(const std::string& name, const std::string& value) {
    if (!isHeaderSafe(name) || !isHeaderSafe(value)) return false;
    // An empty value removes the header, since TextMap::put erases the key.
    headers_.put(name, value);
    invalidate();
    return true;
}

bool HTTPRequest::setContentType(const std::string& type) {
    if (!isHeaderSafe(type)) return false;
    contentType_ = type;
    headers_.put("Content-Type", type);
    invalidate();
    return true;
}

void HTTPRequest::setBody(const void* bytes, int n) {
    // Null bytes or a negative count give an empty body, which is still announced as
    // "Content-Length: 0".
    if (!bytes || n < 0) n = 0;
    body_.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + n);
    char length[16];
    std::snprintf(length, sizeof length, "%i", n);
    headers_.put("Content-Length", length);
    // Replaces a Content-Type entered through setHeader; only setContentType changes the value
    // used here.
    headers_.put("Content-Type", contentType_);
    invalidate();
}

void HTTPRequest::setBodyText(const std::string& text) {
    // The added CR LF counts as body: "abc" gives a Content-Length of 5.
    std::string withEnding = text + "\r\n";
    setBody(withEnding.data(), static_cast<int>(withEnding.size()));
}

void HTTPRequest::assign(const HTTPRequest& other) {
    // Without this check, clearing the headers below would also empty the source.
    if (this == &other) return;
    methodText_ = other.methodText_;
    path_ = other.path_;
    headers_.clear();
    for (const auto& [name, value] : other.headers_) headers_.put(name, value);
    body_ = other.body_;
    invalidate();
}

int HTTPRequest::serialise(const uint8_t** bytes) {
    if (!isValid()) {
        std::string head;
        head.reserve(64 + path_.size());
        head += methodText_;
        head += ' ';
        head += path_;
        head += " HTTP/1.0\r\n";
        for (const auto& [name, value] : headers_) {
            head += name;
            head += ": ";
            head += value;
            head += "\r\n";
        }
        head += "\r\n";
        const size_t total = head.size() + body_.size();
        // The buffer only grows. After a request of 200 bytes, one of 120 leaves the size at 200,
        // so requestLength_ and not the buffer's size tells how much to send.
        if (requestText_.size() < total) requestText_.assign(total, 0);
        std::memcpy(requestText_.data(), head.data(), head.size());
        if (!body_.empty()) std::memcpy(requestText_.data() + head.size(), body_.data(), body_.size());
        requestLength_ = static_cast<int>(total);
        validate();
    }
    if (bytes) *bytes = requestText_.data();
    return requestLength_;
}
