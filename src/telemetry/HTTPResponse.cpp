/*
 * Turns the bytes of a DataIO into status line, headers and body, and writes them back out as
 * text. read gathers lines up to the empty one, has parseHead split them, then takes the body
 * either by its announced length or as whatever lines remain. deserialise runs the same reader
 * over memory, so stored and live responses obey the same limits. A failed read can leave some
 * fields filled, so its result must be checked before they are used.
 */
#include "telemetry/HTTPResponse.h"

#include <climits>
#include <cstring>

#include "telemetry/MemoryDataIO.h"

// Stops at the first character that is not a digit, so "12ab" gives 12 and a text without digits
// gives 0.
int HTTPResponse::parseDecimal(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\v' ||
                               text[i] == '\f' || text[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping at each step keeps value from overflowing however many digits follow. The bound
        // is one above INT_MAX so that "-2147483648" still comes out as INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) return value > INT_MAX ? INT_MIN : static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

bool HTTPResponse::parseHead(const std::string& head) {
    // The status line's three parts are looked for within that line only,
    // so a short status line cannot borrow separators from the headers.
    const size_t lineEnd = head.find("\r\n");
    if (lineEnd == std::string::npos) return false;
    const size_t firstSpace = head.find(' ');
    if (firstSpace == std::string::npos || firstSpace > lineEnd) return false;
    // Both spaces are required: "HTTP/1.0 404 Not Found" gives 404 and "Not Found", while
    // "HTTP/1.0 404" with no space after the code is refused.
    const size_t secondSpace = head.find(' ', firstSpace + 1);
    if (secondSpace == std::string::npos || secondSpace > lineEnd) return false;
    version_ = head.substr(0, firstSpace);
    statusCode_ = parseDecimal(head.substr(firstSpace + 1, secondSpace - firstSpace - 1));
    reason_ = head.substr(secondSpace + 1, lineEnd - secondSpace - 1);

    // Header lines are "name: value"; a line without ": " is skipped.
    headers_.clear();
    size_t position = lineEnd + 2;
    // The empty line closing the head holds no separator and is passed over. When a name repeats,
    // the later line replaces the earlier value.
    while (position < head.size()) {
        size_t end = head.find("\r\n", position);
        if (end == std::string::npos) end = head.size();
        const size_t separator = head.find(": ", position);
        if (separator != std::string::npos && separator < end)
            headers_.put(head.substr(position, separator - position), head.substr(separator + 2, end - separator - 2));
        position = end + 2;
    }
    // An absent header reads as empty text and so as 0, which read takes to mean that no length
    // was given.
    bodyLength_ = parseDecimal(headers_.get("Content-Length"));
    return true;
}

bool HTTPResponse::read(DataIO& io) {
    version_.clear();
    reason_.clear();
    statusCode_ = 0;
    headers_.clear();
    body_.clear();
    bodyLength_ = 0;

    std::string head;
    std::string rest;
    std::string line;
    bool bodyPhase = false;
    bool headComplete = false;
    while (io.readLine(line)) {
        if (bodyPhase) {
            // Without a length the body is the remaining lines, joined.
            if (rest.size() + line.size() > static_cast<size_t>(kMaxBodyLength)) return false;
            rest += line;
            continue;
        }
        head += line;
        // readLine strips the line ending, and parseHead needs it to find where each line stops.
        head += "\r\n";
        if (head.size() > static_cast<size_t>(kMaxHeadLength)) return false;
        if (!line.empty()) continue;
        headComplete = true;
        if (!parseHead(head)) return false;
        // With 0 the loop goes on reading lines until the input ends. A negative length also
        // leaves here and ends as an empty body, because rest is still empty.
        if (bodyLength_ != 0) break;
        bodyPhase = true;
    }
    // A connection that broke, stalled or ended before the head was complete
    // delivered no response.
    if (io.hadError() || !headComplete) return false;

    if (bodyLength_ > 0) {
        // Checked before the resize, so an oversized announced length allocates nothing.
        if (bodyLength_ > kMaxBodyLength) return false;
        body_.resize(static_cast<size_t>(bodyLength_));
        if (!io.readExact(body_.data(), bodyLength_)) {
            body_.clear();
            return false;
        }
    } else {
        body_.assign(rest.begin(), rest.end());
        bodyLength_ = static_cast<int>(body_.size());
    }
    return true;
}

int HTTPResponse::serialise(const uint8_t** bytes) {
    std::string head = version_ + " " + std::to_string(statusCode_) + " " + reason_ + "\r\n";
    for (const auto& [name, value] : headers_) head += name + ": " + value + "\r\n";
    head += "\r\n";
    text_.assign(head.begin(), head.end());
    text_.insert(text_.end(), body_.begin(), body_.end());
    if (bytes) *bytes = text_.data();
    return static_cast<int>(text_.size());
}

void HTTPResponse::deserialise(const uint8_t* bytes, int length) {
    MemoryDataIO io(bytes, length > 0 ? static_cast<size_t>(length) : 0);
    // parseHead may already have stored a code when the body turns out short, for example 200 with
    // a Content-Length of 10 and only 4 bytes left.
    if (!read(io)) statusCode_ = 0;
}
