/*
 * Checks how logged events are turned into data-object trees and posted to the registered clients.
 * Most sending tests run a LocalHttpServer, add it as a client, enable the logger, log something
 * and wait for the request to arrive. decode then splits the request and rebuilds the tree, in
 * which the event is a child of a SESSION root. Other tests look only at the text and values
 * collected through the stream operators, or at host checks, numbered instances and machine
 * identifiers. Enabling has to come before logging, as events logged earlier are dropped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LocalHttpServer.h"
#include "telemetry/DOVariableReader.h"
#include "telemetry/EventLogger.h"
#include "telemetry/MachineId.h"

namespace {

// Gives every request the same successful answer with an empty body, so the logger's clients can
// finish with it.
void okResponder(int socket, int, const std::string&) {
    LocalHttpServer::sendText(socket, LocalHttpServer::okResponse(""));
}

// Splits a received request into head and body and reads the body as a
// data-object tree.
struct Posted {
    std::string head;
    DOVariable root;
    // Stays false both when the request has no empty line and when the reader refuses the body, so
    // tests check it before using root.
    bool ok = false;
};

Posted decode(const std::string& request) {
    Posted posted;
    // The first empty line ends the head. The body is binary and may contain the same four bytes,
    // so searching from the back could cut in the wrong place.
    size_t end = request.find("\r\n\r\n");
    if (end == std::string::npos) return posted;
    // The four bytes of the empty line stay with the head, which makes request size minus head
    // size the exact body length.
    posted.head = request.substr(0, end + 4);
    std::vector<uint8_t> body(request.begin() + static_cast<long>(end) + 4, request.end());
    posted.ok = DOVariableReader::read(body.data(), body.size(), posted.root) == DOVariableReader::Result::Ok;
    return posted;
}

// Accepts null and non-string variables and answers with a marker, so a missing node shows up as a
// failed comparison rather than a crash.
std::string stringOf(const DOVariable* v) {
    String s;
    if (!v || !v->getString(s)) return "<not a string>";
    return s.str();
}

bool isMachineIdentifier(const std::string& text) {
    if (text.size() != 96) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

TEST(EventLogger, PostsTheSessionRecordToEveryClient) {
    LocalHttpServer server(okResponder);
    ASSERT_TRUE(server.ok());
    EventLogger logger;
    ASSERT_TRUE(logger.addClient("127.0.0.1", server.port()));
    // The same address is added twice on purpose: clients are not merged, and each sends its own
    // copy.
    ASSERT_TRUE(logger.addClient("127.0.0.1", server.port()));
    logger.setEnabled(true);

    DOVariable data("stats", DOVariable("moves", 42));
    logger.logEvent("LEVEL_START", data);
    // Sending runs in the background, so the test has to wait before it looks at the requests.
    ASSERT_TRUE(server.waitForRequests(2, 8000));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], requests[1]);  // one identical copy per client
    Posted posted = decode(requests[0]);
    ASSERT_TRUE(posted.ok);
    // Taken from the request as received, so the announced length is checked against the bytes
    // that really followed the head.
    const std::string bodyLength = std::to_string(requests[0].size() - posted.head.size());
    EXPECT_EQ(posted.head, "POST /servlet/quenServlet HTTP/1.0\r\nContent-Length: " + bodyLength +
                               "\r\nContent-Type: bytes/DataObject\r\nhost: 127.0.0.1\r\n\r\n");

    EXPECT_EQ(posted.root.name().str(), "SESSION");
    // The root's value identifies the machine and differs between machines, so only its form can
    // be checked.
    EXPECT_TRUE(isMachineIdentifier(stringOf(&posted.root))) << stringOf(&posted.root);
    ASSERT_EQ(posted.root.childCount(), 1);
    DOVariable* event = posted.root.childAt(0);
    EXPECT_EQ(event->name().str(), "LEVEL_START");
    // The event node itself carries no value; the logged data hangs below it as a child under its
    // own name.
    EXPECT_EQ(event->valueType(), DOVariable::kNone);
    ASSERT_EQ(event->childCount(), 1);
    int moves = 0;
    ASSERT_NE(event->findChild("stats"), nullptr);
    ASSERT_TRUE(event->findChild("stats")->findChild("moves")->getInt(moves));
    EXPECT_EQ(moves, 42);
    logger.clearClients();
    EXPECT_EQ(logger.clientCount(), 0);
}

TEST(EventLogger, SendsNothingWhileDisabled) {
    LocalHttpServer server(okResponder);
    ASSERT_TRUE(server.ok());
    EventLogger logger;
    logger.addClient("127.0.0.1", server.port());
    // Dropped for good, not held back until the logger is enabled.
    logger.logEvent("HIDDEN", DOVariable("x", 1));
    logger.setEnabled(true);
    logger.logEvent("SHOWN", DOVariable("x", 2));
    // Clients send in order, so had the first event been queued it would
    // have arrived first.
    ASSERT_TRUE(server.waitForRequests(1, 8000));
    logger.clearClients();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    Posted posted = decode(requests[0]);
    ASSERT_TRUE(posted.ok);
    EXPECT_EQ(posted.root.childAt(0)->name().str(), "SHOWN");
}

TEST(EventLogger, StreamSentenceBecomesMessageWithNamedValues) {
    LocalHttpServer server(okResponder);
    ASSERT_TRUE(server.ok());
    EventLogger logger;
    logger.addClient("127.0.0.1", server.port());
    logger.setEnabled(true);

    // Text ending in '=' makes its last word the key for the next value. "score = " sets score, 10
    // is stored under it and uses it up, then " level=" sets level for 3. Everything is also
    // appended to the text.
    logger << "score = " << 10 << " level=" << 3;
    logger.send("LEVEL_END");
    // Sending empties both the text and the collected values, so the next sentence starts afresh.
    EXPECT_EQ(logger.text(), "");
    EXPECT_EQ(logger.record().childCount(), 0);

    ASSERT_TRUE(server.waitForRequests(1, 8000));
    Posted posted = decode(server.requests()[0]);
    ASSERT_TRUE(posted.ok);
    DOVariable* event = posted.root.findChild("LEVEL_END");
    ASSERT_NE(event, nullptr);
    // The whole sentence becomes the string value of MSG, and the named values become its
    // children.
    DOVariable* message = event->findChild("MSG");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(stringOf(message), "score = 10 level=3");
    ASSERT_EQ(message->childCount(), 2);
    int value = 0;
    ASSERT_TRUE(message->findChild("score")->getInt(value));
    EXPECT_EQ(value, 10);
    ASSERT_TRUE(message->findChild("level")->getInt(value));
    EXPECT_EQ(value, 3);
}

TEST(EventLogger, StreamKeysAndValues) {
    struct Case {
        const char* label;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*write)(EventLogger&);
        const char* text;
        const char* pendingKey;
        // Expected children as "name:type:value".
        std::vector<std::string> children;
    };
    // Relies on the getters refusing other types, so at most one branch applies and n, f and s are
    // read only after being set. std::to_string prints six decimals, hence "2.500000" for 2.5f.
    // The text itself shows the shorter "2.5".
    auto describe = [](const DOVariable& record) {
        std::vector<std::string> out;
        for (int i = 0; i < record.childCount(); ++i) {
            const DOVariable* c = record.childAt(i);
            std::string value;
            int n;
            float f;
            String s;
            if (c->getInt(n))
                value = "i:" + std::to_string(n);
            else if (c->getFloat(f))
                value = "f:" + std::to_string(f);
            else if (c->getString(s))
                value = "s:" + s.str();
            out.push_back(c->name().str() + ":" + value);
        }
        return out;
    };
    const Case cases[] = {
        {"text names the next text",
         [](EventLogger& l) {
             // Only the last word before '=' becomes the key: "a b =" gives b, and spaces around
             // '=' are ignored.
             l << "a b ="
               << "x";
         },
         "a b =x",
         "",
         {"b:s:x"}},
        {"int without a key only extends the text", [](EventLogger& l) { l << 5; }, "5", "", {}},
        {"float value", [](EventLogger& l) { l << "speed=" << 2.5f; }, "speed=2.5", "", {"speed:f:2.500000"}},
        {"key without spaces before '='", [](EventLogger& l) { l << "hp=" << -4; }, "hp=-4", "", {"hp:i:-4"}},
        {"trailing spaces after '='", [](EventLogger& l) { l << "x y  =   "; }, "x y  =   ", "y", {}},
        {"a text value also names the next",
         [](EventLogger& l) {
             // "v w=" plays two parts: it is stored in full as the value of k, and its own ending
             // makes w the key for the 1.
             l << "k="
               << "v w=" << 1;
         },
         "k=v w=1",
         "",
         {"k:s:v w=", "w:i:1"}},
        {"lone '=' names nothing", [](EventLogger& l) { l << " = " << 9; }, " = 9", "", {}},
        {"plain text clears the key",
         [](EventLogger& l) {
             // The empty text is stored as the value of n and uses up the key. The 7 then has no
             // name and goes only into the text.
             l << "n="
               << "" << 7;
         },
         "n=7",
         "",
         {"n:s:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EventLogger logger;
        // The logger is neither enabled nor given a client here; text and values are collected all
        // the same.
        c.write(logger);
        EXPECT_EQ(logger.text(), c.text);
        EXPECT_EQ(logger.pendingKey().str(), c.pendingKey);
        EXPECT_EQ(describe(logger.record()), c.children);
    }
}

TEST(EventLogger, LongMessagesAreCutToTheBuffer) {
    LocalHttpServer server(okResponder);
    ASSERT_TRUE(server.ok());
    EventLogger logger;
    logger.addClient("127.0.0.1", server.port());
    logger.setEnabled(true);
    const std::string longText(3000, 'm');
    // Formatted in full this would be 3002 characters. The cut keeps the first 1023, so the "-7"
    // at the end is lost and the message is still sent.
    logger.logMessage("NOTE", "%s-%d", longText.c_str(), 7);
    ASSERT_TRUE(server.waitForRequests(1, 8000));
    Posted posted = decode(server.requests()[0]);
    ASSERT_TRUE(posted.ok);
    EXPECT_EQ(stringOf(posted.root.findChild("NOTE")->findChild("MSG")), std::string(1023, 'm'));
}

TEST(EventLogger, RefusesAHostThatCouldInjectHeaders) {
    EventLogger logger;
    // The host is written into the "host:" header line, where the line break would end that line
    // and start another header.
    EXPECT_FALSE(logger.addClient("evil\r\nX-Injected: 1", 80));
    EXPECT_EQ(logger.clientCount(), 0);
}

// Index 4 has an instance of its own, while 5 and 1000 fall back to instance 0. These instances
// are shared by the whole process, so a test that enabled instance 0 or gave it clients would
// upset the last two checks.
TEST(EventLogger, NumberedInstancesAreSharedAndOutOfRangeMeansZero) {
    EventLogger* zero = EventLogger::getInstance(0);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(EventLogger::getInstance(0), zero);
    EXPECT_EQ(EventLogger::getInstance(5), zero);
    EXPECT_EQ(EventLogger::getInstance(1000), zero);
    EXPECT_NE(EventLogger::getInstance(4), zero);
    EXPECT_FALSE(zero->isEnabled());
    EXPECT_EQ(zero->clientCount(), 0);
}

TEST(MachineIdentifier, IsNinetySixLowercaseHexDigits) {
    EXPECT_TRUE(isMachineIdentifier(machineIdentifier()));
    const uint8_t address[] = {0x00, 0x1A, 0xBC, 0xde, 0xF0, 0x99};
    const std::string formatted = formatMachineIdentifier(address, 6);
    // Six bytes give twelve digits, and zeros fill the remaining 84 places.
    EXPECT_EQ(formatted, "001abcdef099" + std::string(84, '0'));
    const uint8_t tooLong[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // At most eight bytes are used: twelve go in, 16 digits come out, then 80 zeros. A null
    // address gives zeros throughout.
    EXPECT_EQ(formatMachineIdentifier(tooLong, 12), "0102030405060708" + std::string(80, '0'));
    EXPECT_EQ(formatMachineIdentifier(nullptr, 6), std::string(96, '0'));
}

}  // namespace
