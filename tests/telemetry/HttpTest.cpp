/*
 * Tests the HTTP request text, the response parser and the queueing client that joins them.
 * Requests and responses are first checked alone, against exact text or bytes held in memory. The
 * client tests then follow one path: a request is queued, start sends it to a local server, and
 * the outcome comes back through RecordingHandler, on which the test waits. A request leaves the
 * queue only after a complete answer, so many tests check queue length and number of requests
 * together. Handler and server are declared before the client so that they outlive it.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LocalHttpServer.h"
#include "telemetry/HTTPClient.h"
#include "telemetry/HTTPRequest.h"
#include "telemetry/HTTPResponse.h"
#include "telemetry/MemoryDataIO.h"

namespace {

// Uses the returned length instead of looking for a terminating zero, so a body may hold arbitrary
// bytes.
std::string serialised(HTTPRequest& request) {
    const uint8_t* bytes = nullptr;
    int n = request.serialise(&bytes);
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
}

// Records every callback; waits are bounded so a broken client fails the
// test instead of hanging it.
class RecordingHandler : public HTTPResponseHandler {
public:
    // Holds copies of the fields, as the test reads them long after the callback has returned and
    // cannot count on the request and response still existing.
    struct Answer {
        std::string path;
        int status;
        std::string reason;
        std::string body;
    };
    // Runs while the test thread waits or reads, so the entry is added under the lock and the
    // waiting thread is woken to look again.
    void onResponse(const HTTPRequest& request, const HTTPResponse& response) override {
        std::lock_guard<std::mutex> lock(mutex_);
        answers.push_back({request.path(), response.statusCode(), response.reason(),
                           std::string(response.body().begin(), response.body().end())});
        changed_.notify_all();
    }
    // The three failure callbacks differ only in the counter they raise; count does the locking
    // and waking for all of them.
    void onTimeout(const std::string& host) override { count(timeouts, host); }
    void onConnectFailed(const std::string& host) override { count(connectFailures, host); }
    void onQueueFull(const std::string& host) override { count(queueFulls, host); }

    template <typename Predicate>
    bool waitUntil(Predicate done, int milliseconds = 8000) {
        // The predicate runs with mutex_ held, so it may read the fields directly but must not
        // call get or answersNow: locking a std::mutex twice on one thread is undefined and
        // usually hangs. The result is false if the condition is still unmet when the time is up.
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return done(*this); });
    }
    // Hands out a copy, so the caller can go through it without the lock while further answers
    // arrive.
    std::vector<Answer> answersNow() {
        std::lock_guard<std::mutex> lock(mutex_);
        return answers;
    }
    // Takes a reference so that the counter is read inside the lock. Passed by value, it would be
    // read by the caller before the lock is taken.
    int get(const int& counter) {
        std::lock_guard<std::mutex> lock(mutex_);
        return counter;
    }

    std::vector<Answer> answers;
    int timeouts = 0;
    int connectFailures = 0;
    int queueFulls = 0;
    // Shared by all three failure callbacks, so it names the host of the latest failure of
    // whatever kind.
    std::string lastHost;

private:
    void count(int& counter, const std::string& host) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++counter;
        lastHost = host;
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
};

// Requests hold a lock and are not copyable, so the helper hands one out.
std::unique_ptr<HTTPRequest> postRequest(const std::string& path, const std::string& body) {
    auto request = std::make_unique<HTTPRequest>(HTTPRequest::kPost);
    request->setPath(path);
    request->setContentType("text/plain");
    // The length is given explicitly and the body goes out unchanged, without the line end that
    // setBodyText adds.
    request->setBody(body.data(), static_cast<int>(body.size()));
    return request;
}

// ---------------------------------------------------------------- requests

TEST(HTTPRequest, PostTextHasHeadersInCaseInsensitiveOrder) {
    auto requestOwner = postRequest("/a", "xy");
    HTTPRequest& request = *requestOwner;
    request.setHeader("host", "h");
    // The length counts the two body bytes only. Both content headers come from the body and
    // content type set in postRequest.
    EXPECT_EQ(serialised(request),
              "POST /a HTTP/1.0\r\nContent-Length: 2\r\nContent-Type: text/plain\r\nhost: h\r\n\r\nxy");
}

// An unknown code is not an error: the method text is empty, so the line starts with the space,
// and methodCode still returns the number given.
TEST(HTTPRequest, MethodCodesGiveTheirTexts) {
    struct Case {
        int code;
        const char* line;
    };
    const Case cases[] = {{0, "HEAD / HTTP/1.0\r\n"},    {1, "GET / HTTP/1.0\r\n"},     {2, "POST / HTTP/1.0\r\n"},
                          {3, "PUT / HTTP/1.0\r\n"},     {4, "DELETE / HTTP/1.0\r\n"},  {5, "TRACE / HTTP/1.0\r\n"},
                          {6, "OPTIONS / HTTP/1.0\r\n"}, {7, "CONNECT / HTTP/1.0\r\n"}, {8, " / HTTP/1.0\r\n"},
                          {-1, " / HTTP/1.0\r\n"}};
    for (const Case& c : cases) {
        HTTPRequest request(c.code);
        request.setPath("/");
        EXPECT_EQ(request.methodCode(), c.code);
        // Without headers or body, only the empty line follows the request line; no Content-Length
        // is written.
        EXPECT_EQ(serialised(request), std::string(c.line) + "\r\n") << c.code;
    }
}

TEST(HTTPRequest, HeadersReplaceRemoveAndIgnoreCase) {
    HTTPRequest request(HTTPRequest::kGet);
    request.setPath("/p");
    request.setHeader("X-B", "1");
    request.setHeader("x-a", "2");
    // Only the value is replaced. The header keeps the spelling it was first set with, so "X-B: 3"
    // comes out below.
    request.setHeader("x-b", "3");  // same key, new value
    request.setHeader("Gone", "4");
    request.setHeader("GONE", "");  // empty value removes
    // The order ignores case: x-a comes before X-B, whereas plain byte order would put the capital
    // X first.
    EXPECT_EQ(serialised(request), "GET /p HTTP/1.0\r\nx-a: 2\r\nX-B: 3\r\n\r\n");
    // setBodyText appends a line end, which makes the length 4 for "hi", and the type is text/html
    // as no other was set.
    request.setBodyText("hi");
    EXPECT_EQ(serialised(request),
              "GET /p HTTP/1.0\r\nContent-Length: 4\r\nContent-Type: text/html\r\nx-a: 2\r\nX-B: 3\r\n\r\nhi\r\n");
}

TEST(HTTPRequest, TextHoldingLineBreaksIsRefused) {
    HTTPRequest request(HTTPRequest::kPost);
    request.setPath("/ok");
    // A full line end, a lone LF and a lone CR: each one alone is enough for a refusal.
    const std::string injected[] = {"/a\r\nX-Evil: 1", "a\nb", "a\rb"};
    for (const std::string& text : injected) {
        EXPECT_FALSE(request.setPath(text));
        EXPECT_FALSE(request.setHeader("Name", text));
        EXPECT_FALSE(request.setHeader(text, "value"));
        EXPECT_FALSE(request.setContentType(text));
        HTTPClient client(nullptr);
        EXPECT_FALSE(client.setHost(text, 80));
        // A refused host is not stored, not even in part.
        EXPECT_EQ(client.host(), "");
    }
    // None of the refused calls left a trace: the path is still the one set before the loop and
    // there are no headers.
    EXPECT_EQ(serialised(request), "POST /ok HTTP/1.0\r\n\r\n");
}

TEST(HTTPRequest, TextIsCachedUntilASetterChangesIt) {
    auto requestOwner = postRequest("/a", "body");
    HTTPRequest& request = *requestOwner;
    const uint8_t* first = nullptr;
    const int firstLength = request.serialise(&first);
    EXPECT_TRUE(request.isValid());
    const uint8_t* again = nullptr;
    EXPECT_EQ(request.serialise(&again), firstLength);
    // The same pointer shows that the text was not built anew. Callers must therefore not keep it
    // across later changes to the request.
    EXPECT_EQ(again, first);

    request.setPath("/a");  // unchanged path keeps the cache
    EXPECT_TRUE(request.isValid());
    request.setPath("/b");
    EXPECT_FALSE(request.isValid());
    // 17 characters cover the request line and its CR, enough to see that the new path was used.
    EXPECT_EQ(serialised(request).substr(0, 17), "POST /b HTTP/1.0\r");
    // A shorter text reuses the buffer.
    request.setBody("x", 1);
    const uint8_t* shorter = nullptr;
    request.serialise(&shorter);
    // "/b" made a text as long as the first one and the body "x" a shorter one, so both fitted the
    // existing buffer and the pointer never changed.
    EXPECT_EQ(shorter, first);
}

// The target's headers are replaced, not merged, so "Stale" disappears. Only the value behind
// contentType() stays at its default, text/html, although the copied header says text/plain and
// the serialised texts agree.
TEST(HTTPRequest, AssignCopiesEverythingButTheContentTypeField) {
    auto sourceOwner = postRequest("/src", "abc");
    HTTPRequest& source = *sourceOwner;
    source.setHeader("X-Extra", "1");
    HTTPRequest copy(HTTPRequest::kPost);
    copy.setHeader("Stale", "yes");
    copy.assign(source);
    EXPECT_EQ(serialised(copy), serialised(source));
    EXPECT_EQ(copy.contentType(), "text/html");
    EXPECT_EQ(copy.headers().get("content-type"), "text/plain");
    EXPECT_EQ(copy.headers().find("Stale"), nullptr);
}

// --------------------------------------------------------------- responses

struct ParseCase {
    const char* label;
    std::string bytes;
    // When this is false, the test checks only that read refuses the bytes; the fields below are
    // then ignored, whatever they contain.
    bool ok;
    int status;
    std::string reason;
    std::string body;
};

TEST(HTTPResponse, ReadsStatusHeadersAndBody) {
    // The rules behind the rows: with a Content-Length exactly that many bytes are read; without
    // one the remaining lines are joined with their line ends removed, so "ab\r\ncd\r\n" gives
    // "abcd". A negative length gives an empty body. An unreadable status number becomes 0, but a
    // status line without its second space is refused, as is a head that ends before the empty
    // line.
    const ParseCase cases[] = {
        {"length header in any case", "HTTP/1.0 200 OK\r\ncontent-length: 3\r\n\r\nabc", true, 200, "OK", "abc"},
        {"bytes after the length stay unread", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nabcdef", true, 200, "OK",
         "ab"},
        {"no length: remaining lines joined", "HTTP/1.0 200 OK\r\n\r\nab\r\ncd\r\n", true, 200, "OK", "abcd"},
        {"no length, last line unended", "HTTP/1.1 404 Not Found\r\nServer: x\r\n\r\nab\ncd", true, 404, "Not Found",
         "abcd"},
        {"bare LF line ends", "HTTP/1.0 201 Made\nContent-Length: 1\n\nz", true, 201, "Made", "z"},
        {"no body at all", "HTTP/1.0 204 No Content\r\n\r\n", true, 204, "No Content", ""},
        {"empty reason", "HTTP/1.0 500 \r\nContent-Length: 0\r\n\r\n", true, 500, "", ""},
        {"status is not a number", "HTTP/1.0 abc OK\r\n\r\n", true, 0, "OK", ""},
        {"status overflows", "HTTP/1.0 99999999999 Big\r\n\r\n", true, INT_MAX, "Big", ""},
        {"negative length", "HTTP/1.0 200 OK\r\nContent-Length: -5\r\n\r\nabc", true, 200, "OK", ""},
        {"status line lacks second space", "HTTP/1.0 200\r\nContent-Length: 3\r\n\r\nabc", false, 0, "", ""},
        {"status line lacks any space", "garbage\r\n\r\n", false, 0, "", ""},
        {"ends before the empty line", "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n", false, 0, "", ""},
        {"nothing at all", "", false, 0, "", ""},
        {"body shorter than announced", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc", false, 200, "OK", ""},
        {"announced body beyond the limit", "HTTP/1.0 200 OK\r\nContent-Length: 2147483647\r\n\r\nabc", false, 200,
         "OK", ""},
        {"header line far too long", "HTTP/1.0 200 OK\r\nX: " + std::string(70000, 'a') + "\r\n\r\n", false, 200, "OK",
         ""},
        {"head far too long",
         "HTTP/1.0 200 OK\r\n" +
             [] {
                 // Every line is short, at most 27 bytes, but 4000 of them add up to over 100,000.
                 // This reaches the limit on the whole head, where the row before tests one
                 // overlong line.
                 std::string many;
                 for (int i = 0; i < 4000; ++i) many += "X-Header-" + std::to_string(i) + ": some value\r\n";
                 return many;
             }() +
             "\r\n",
         false, 0, "", ""},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.label);
        // An exact-size heap copy, so a read past the end is caught by ASan.
        std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        // For the empty row the size is 0 and data() may be null, so the reader must not touch the
        // pointer.
        MemoryDataIO io(bytes.data(), bytes.size());
        HTTPResponse response;
        EXPECT_EQ(response.read(io), c.ok);
        // What a response holds after a failed read is deliberately left open.
        if (!c.ok) continue;
        EXPECT_EQ(response.statusCode(), c.status);
        EXPECT_EQ(response.reason(), c.reason);
        EXPECT_EQ(std::string(response.body().begin(), response.body().end()), c.body);
        EXPECT_EQ(response.bodyLength(), static_cast<int>(c.body.size()));
    }
}

TEST(HTTPResponse, HeaderLinesKeepLastValueAndSkipLinesWithoutSeparator) {
    // The separator is a colon followed by a space, so "X-Colon:novalue" is skipped just like the
    // line without a colon. The second cookie line replaces the first, since names are compared
    // without regard to case.
    std::string text =
        "HTTP/1.0 200 OK\r\nSet-Cookie: a=1\r\nno separator here\r\nset-cookie: b=2\r\nX-Colon:novalue\r\n"
        "Content-Length: 0\r\n\r\n";
    HTTPResponse response;
    response.deserialise(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
    EXPECT_EQ(response.statusCode(), 200);
    EXPECT_EQ(response.version(), "HTTP/1.0");
    EXPECT_EQ(response.headers().get("SET-COOKIE"), "b=2");
    EXPECT_EQ(response.headers().count(), 2);  // Set-Cookie, Content-Length

    // What serialise writes reads back the same.
    const uint8_t* bytes = nullptr;
    int n = response.serialise(&bytes);
    // Copied first, so that the second response is read from memory of its own and not from the
    // buffer behind the first.
    std::vector<uint8_t> copy(bytes, bytes + n);
    HTTPResponse again;
    again.deserialise(copy.data(), n);
    EXPECT_EQ(again.statusCode(), 200);
    EXPECT_EQ(again.headers().get("set-cookie"), "b=2");
}

TEST(HTTPResponse, DecimalParsingSaturatesLikeAtoiWithoutOverflow) {
    struct Case {
        const char* text;
        int value;
    };
    // Leading spaces and one sign are accepted and reading stops at the first other character, so
    // "+7x" is 7 and "abc" is 0. 2147483648 is one above INT_MAX and is held there, while
    // -2147483648 still fits exactly. Leading zeros do not mean octal: "0012" is 12.
    const Case cases[] = {{"123", 123},
                          {"  -45", -45},
                          {"+7x", 7},
                          {"", 0},
                          {"abc", 0},
                          {"2147483647", INT_MAX},
                          {"2147483648", INT_MAX},
                          {"-2147483648", INT_MIN},
                          {"-99999999999999999999", INT_MIN},
                          {"0012", 12}};
    for (const Case& c : cases) EXPECT_EQ(HTTPResponse::parseDecimal(c.text), c.value) << c.text;
}

// ------------------------------------------------------- client and server

constexpr int kWait = 8000;

// The client reports a response before it drops the request from its queue.
bool waitForEmptyQueue(HTTPClient& client) {
    // Looks every 10 ms, up to 800 times, and gives up with false, so a request that is never
    // dropped fails the test instead of blocking it.
    for (int waited = 0; waited < kWait; waited += 10) {
        if (client.queuedCount() == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(HTTPClient, SendsTheRequestBytesAndReportsTheResponse) {
    LocalHttpServer server([](int s, int, const std::string&) {
        LocalHttpServer::sendText(s, "HTTP/1.0 200 OK\r\nContent-Length: 5\r\nX-Other: 1\r\n\r\nhello");
    });
    ASSERT_TRUE(server.ok());
    RecordingHandler handler;
    // Declared last and therefore destroyed first, while the handler it reports to and the server
    // still exist.
    HTTPClient client(&handler);
    ASSERT_TRUE(client.setHost("127.0.0.1", server.port()));
    // The temporary request is gone at the end of this statement, so the client has to work from
    // its own copy.
    ASSERT_TRUE(client.enqueue(*postRequest("/a", "xy")));
    client.start();

    ASSERT_TRUE(handler.waitUntil([](RecordingHandler& h) { return h.answers.size() == 1; }));
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The client added the host header itself from setHost; it holds the address without the port.
    EXPECT_EQ(requests[0],
              "POST /a HTTP/1.0\r\nContent-Length: 2\r\nContent-Type: text/plain\r\nhost: 127.0.0.1\r\n\r\nxy");
    const auto answers = handler.answersNow();
    EXPECT_EQ(answers[0].path, "/a");
    EXPECT_EQ(answers[0].status, 200);
    EXPECT_EQ(answers[0].body, "hello");
    EXPECT_TRUE(waitForEmptyQueue(client));
}

TEST(HTTPClient, ReadsAResponseArrivingInSmallPieces) {
    LocalHttpServer server([](int s, int, const std::string&) {
        // The cuts fall inside the status line, between CR and LF, inside a header name and inside
        // the body. Joined, they announce six body bytes, "abcdef"; the last piece lies beyond
        // that length and must be ignored.
        const char* pieces[] = {"HTTP/1.", "0 202 Acc", "epted\r", "\nContent-Le", "ngth: 6\r\n",
                                "\r",      "\nab",      "cd",      "ef",           "trailing junk\r\nmore\r\n"};
        for (const char* piece : pieces) {
            LocalHttpServer::sendText(s, piece);
            // Gives each piece time to arrive alone; sent back to back, they could be received as
            // one.
            LocalHttpServer::pause(20);
        }
    });
    ASSERT_TRUE(server.ok());
    RecordingHandler handler;
    HTTPClient client(&handler);
    client.setHost("127.0.0.1", server.port());
    client.enqueue(*postRequest("/chunks", "1"));
    // A second request shows that the unread junk after the first answer does not spill into the
    // next one.
    client.enqueue(*postRequest("/second", "2"));
    client.start();
    ASSERT_TRUE(handler.waitUntil([](RecordingHandler& h) { return h.answers.size() == 2; }));
    const auto answers = handler.answersNow();
    EXPECT_EQ(answers[0].path, "/chunks");
    EXPECT_EQ(answers[0].status, 202);
    EXPECT_EQ(answers[0].reason, "Accepted");
    EXPECT_EQ(answers[0].body, "abcdef");
    EXPECT_EQ(answers[1].path, "/second");
    // Each request had a connection of its own.
    EXPECT_EQ(server.connections(), 2);
}

TEST(HTTPClient, RetriesRefusedConnectionsUntilTheServerListens) {
    LocalHttpServer server(
        [](int s, int, const std::string&) { LocalHttpServer::sendText(s, LocalHttpServer::okResponse("ok")); },
        /*listenNow=*/false);
    ASSERT_TRUE(server.ok());
    RecordingHandler handler;
    HTTPClient client(&handler);
    client.setHost("127.0.0.1", server.port());
    client.enqueue(*postRequest("/late", "x"));
    client.start();
    // Two failures prove that the client tried again by itself after the first one.
    ASSERT_TRUE(handler.waitUntil([](RecordingHandler& h) { return h.connectFailures >= 2; }));
    EXPECT_EQ(client.queuedCount(), 1);
    // A refused connection is reported as a connect failure and must not be counted as a timeout
    // too.
    EXPECT_EQ(handler.get(handler.timeouts), 0);

    server.startListening();
    ASSERT_TRUE(handler.waitUntil([](RecordingHandler& h) { return h.answers.size() == 1; }));
    EXPECT_EQ(handler.answersNow()[0].body, "ok");
    EXPECT_TRUE(waitForEmptyQueue(client));
    // The refused attempts never got as far as sending, so the server sees the request once.
    EXPECT_EQ(server.requests().size(), 1u);
}

// Faulty first answers; the second connection answers properly. The request
// must be sent again and reported answered exactly once.
TEST(HTTPClient, FaultyAnswersLeaveTheRequestQueuedForAnotherTry) {
    struct Case {
        const char* label;
        std::string firstAnswer;
    };
    // Each row fails at another point of reading: body, header line, before the first byte, status
    // line, and the size limit, which is refused although the connection worked.
    const Case cases[] = {
        {"closes inside the body", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc"},
        {"closes inside the head", "HTTP/1.0 200 OK\r\nContent-Le"},
        {"closes without a word", ""},
        {"status line without second space", "HTTP/1.0 200\r\n\r\n"},
        {"announces a body beyond the limit", "HTTP/1.0 200 OK\r\nContent-Length: 999999999\r\n\r\nabc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Captured by value below, so the responder does not depend on the loop variable.
        const std::string first = c.firstAnswer;
        LocalHttpServer server([first](int s, int index, const std::string&) {
            // Index 0 is the first connection; every later one gets the proper answer.
            LocalHttpServer::sendText(s, index == 0 ? first : LocalHttpServer::okResponse("good"));
        });
        ASSERT_TRUE(server.ok());
        RecordingHandler handler;
        HTTPClient client(&handler);
        client.setHost("127.0.0.1", server.port());
        client.enqueue(*postRequest("/retry", "payload"));
        client.start();
        ASSERT_TRUE(handler.waitUntil([](RecordingHandler& h) { return h.answers.size() == 1; }));
        const auto answers = handler.answersNow();
        EXPECT_EQ(answers[0].body, "good");
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 2u);
        // The repeat must carry the same bytes, so a failed attempt may not use up or alter the
        // queued request.
        EXPECT_EQ(requests[0], requests[1]);
        EXPECT_TRUE(waitForEmptyQueue(client));
    }
}

// A server that takes every connection and closes it before reading a byte:
// each attempt fails after the connect succeeded. The client must pause
// between attempts as it does after a refused connect, not hammer the server.
TEST(HTTPClient, ServerThatClosesAtOnceIsRetriedWithAPause) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The address was zeroed, so the port is 0 and the system picks a free one. getsockname then
    // reads back which one it was, for setHost below.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    ASSERT_EQ(::listen(listener, 64), 0);
    std::atomic<int> accepted{0};
    std::atomic<bool> stop{false};
    // From here to the join, only EXPECT is used. An ASSERT would return early and destroy a
    // thread that is still joinable, which ends the whole process.
    std::thread server([&] {
        while (!stop.load()) {
            // Waits at most 20 ms at a time, so the loop notices stop soon even when nobody
            // connects; a plain accept could block for good.
            pollfd p{listener, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int connection = ::accept(listener, nullptr, nullptr);
            if (connection < 0) continue;
            ++accepted;
            ::close(connection);
        }
    });

    RecordingHandler handler;
    {
        // The inner block destroys the client before the server is stopped, so its last attempts
        // still meet a listening socket.
        HTTPClient client(&handler);
        client.setHost("127.0.0.1", ntohs(address.sin_port));
        client.enqueue(*postRequest("/closed", "x"));
        client.start();
        // Waits for the first attempt, so that the pause measured below starts from a known point
        // and not from a slow thread start.
        for (int waited = 0; waited < kWait && accepted.load() == 0; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_GE(accepted.load(), 1);
        // One and a half pauses after the first attempt: room for one more,
        // and one more again for scheduling slack.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * HTTPClient::kRetryDelayMs / 2));
        // Without a pause the count would run far beyond this within the same time.
        EXPECT_LE(accepted.load(), 3);
        EXPECT_EQ(client.queuedCount(), 1) << "the request waits for a real answer";
    }
    // The order matters: signal, join, then close. Closing earlier would let the thread poll a
    // descriptor that is no longer open or has been given to something else.
    stop = true;
    server.join();
    ::close(listener);
    // A connection that opens and closes without data is not a response, so nothing may be
    // reported as answered.
    EXPECT_TRUE(handler.answersNow().empty());
}

TEST(HTTPClient, SilentServerTimesOutAndTheRequestIsSentAgain) {
    LocalHttpServer server([](int s, int index, const std::string&) {
        if (index == 0)
            LocalHttpServer::pause(600);  // longer than the client waits
        else
            LocalHttpServer::sendText(s, LocalHttpServer::okResponse("late"));
    });
    ASSERT_TRUE(server.ok());
    RecordingHandler handler;
    HTTPClient client(&handler);
    client.setHost("127.0.0.1", server.port());
    // Shorter than the server's 600 ms silence, so the first attempt must time out, and short
    // enough to keep the test quick.
    client.setAnswerTimeout(200);
    client.enqueue(*postRequest("/slow", "s"));
    client.start();
    ASSERT_TRUE(handler.waitUntil([](RecordingHandler& h) { return h.answers.size() == 1; }));
    // Exactly one: the second attempt is answered, and its success must not be preceded by another
    // report for the first.
    EXPECT_EQ(handler.get(handler.timeouts), 1);
    EXPECT_EQ(handler.lastHost, "127.0.0.1");
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST(HTTPClient, SendsQueuedRequestsInOrder) {
    LocalHttpServer server(
        [](int s, int, const std::string&) { LocalHttpServer::sendText(s, LocalHttpServer::okResponse("")); });
    ASSERT_TRUE(server.ok());
    RecordingHandler handler;
    HTTPClient client(&handler);
    client.setHost("127.0.0.1", server.port());
    // All four are queued before start, so the order on the wire is that of the queue and not of
    // the calls' timing.
    for (const char* path : {"/1", "/2", "/3", "/4"}) client.enqueue(*postRequest(path, path));
    client.start();
    ASSERT_TRUE(handler.waitUntil([](RecordingHandler& h) { return h.answers.size() == 4; }));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    // The first eight characters, such as "POST /1 ", hold the method, the path and the space
    // after it.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(requests[static_cast<size_t>(i)].substr(0, 8), "POST /" + std::to_string(i + 1) + " ");
}

TEST(HTTPClient, FullQueueRefusesAndReports) {
    RecordingHandler handler;
    HTTPClient client(&handler);  // never started: no progress
    client.setHost("h", 80);
    auto requestOwner = postRequest("/q", "x");
    HTTPRequest& request = *requestOwner;
    // Every request up to the limit of 100 is accepted, the same object each time, because equal
    // requests are not merged.
    for (int i = 0; i < HTTPClient::kDefaultMaxQueue; ++i) ASSERT_TRUE(client.enqueue(request)) << i;
    EXPECT_EQ(handler.get(handler.queueFulls), 0);
    EXPECT_FALSE(client.enqueue(request));
    // The report has arrived by the time enqueue returns, although the client was never started,
    // so it comes from the calling thread.
    EXPECT_EQ(handler.get(handler.queueFulls), 1);
    EXPECT_EQ(handler.lastHost, "h");
    EXPECT_EQ(client.queuedCount(), 100);

    // Zero means that nothing is accepted, not that there is no limit. It may be set while 100
    // requests are still queued.
    client.setMaxQueue(0);
    EXPECT_FALSE(client.enqueue(request));
    EXPECT_EQ(handler.get(handler.queueFulls), 2);
}

TEST(HTTPClient, DestroyingStopsAClientWaitingOnASilentServer) {
    LocalHttpServer server([](int, int, const std::string&) { LocalHttpServer::pause(1500); });
    ASSERT_TRUE(server.ok());
    RecordingHandler handler;
    // Held by pointer so that the test decides when the client is destroyed and can time it.
    auto client = std::make_unique<HTTPClient>(&handler);
    client->setHost("127.0.0.1", server.port());  // default 10 s answer time
    client->enqueue(*postRequest("/stuck", "x"));
    client->start();
    // Once the server has the request, the client is waiting for the answer, which is the state
    // this test is about.
    ASSERT_TRUE(server.waitForRequests(1, kWait));
    const auto before = std::chrono::steady_clock::now();
    client.reset();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before);
    // Well under the answer time: the wait was cut short, not run out.
    EXPECT_LT(took.count(), 5000);
    // Being stopped is neither a timeout nor an answer, so the handler must hear nothing of it.
    EXPECT_EQ(handler.get(handler.timeouts), 0);
    EXPECT_TRUE(handler.answersNow().empty());
}

}  // namespace
