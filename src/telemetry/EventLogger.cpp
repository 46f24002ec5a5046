/*
 * Wraps an event in a tree, serialises it once and offers the request to each client; the clients'
 * own threads do the sending, so logging does not wait for the network. Formatted messages and
 * sentences built with << both end in logEvent. clientsLock_ guards the client list alone; the
 * sentence under construction has no lock, so one thread at a time should build and send it.
 */
#include "telemetry/EventLogger.h"

#include <cstdarg>
#include <cstdio>

#include "telemetry/MachineId.h"

EventLogger* EventLogger::getInstance(unsigned index) {
    static Mutex instancesLock;
    static EventLogger* instances[kInstanceCount] = {};
    if (index >= kInstanceCount) index = 0;
    ScopeLock lock(instancesLock);
    if (!instances[index]) instances[index] = new EventLogger();
    return instances[index];
}

EventLogger::~EventLogger() { clearClients(); }

bool EventLogger::addClient(const std::string& host, int port) {
    auto client = std::make_unique<HTTPClient>(this);
    if (!client->setHost(host, port)) return false;
    client->setMaxQueue(kClientQueue);
    // Host and queue limit are set before the thread starts, so it does not run with a client half
    // set up.
    client->start();
    ScopeLock lock(clientsLock_);
    clients_.push_back(std::move(client));
    return true;
}

void EventLogger::clearClients() {
    std::vector<std::unique_ptr<HTTPClient>> leaving;
    {
        ScopeLock lock(clientsLock_);
        leaving.swap(clients_);
    }
    // Each client stops and joins its thread as it is destroyed, outside
    // the lock so events logged meanwhile are not held up.
    leaving.clear();
}

int EventLogger::clientCount() {
    ScopeLock lock(clientsLock_);
    return static_cast<int>(clients_.size());
}

void EventLogger::logEvent(const String& name, const DOVariable& data) {
    DOVariable event(name, data);
    if (!isEnabled()) return;

    DOVariable root("SESSION", String(machineIdentifier()));
    root.addChild(event);
    const uint8_t* bytes = nullptr;
    const int length = root.serialise(&bytes);
    if (length <= 0) return;

    HTTPRequest request(HTTPRequest::kPost);
    request.setPath(kPath);
    request.setContentType(kContentType);
    request.setBody(bytes, length);

    ScopeLock lock(clientsLock_);
    // Each client queues its own copy, so one with a full queue loses the event without affecting
    // the others.
    for (auto& client : clients_) client->enqueue(request);
}

void EventLogger::logMessage(const String& name, const char* format, ...) {
    char text[kMessageBuffer];
    text[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        const int written = std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        if (written < 0) text[0] = '\0';
    }
    logEvent(name, DOVariable("MSG", String(text)));
}

EventLogger& EventLogger::operator<<(const String& piece) {
    if (!pendingKey_.isEmpty()) record_.addChild(DOVariable(pendingKey_, piece));

    const std::string& s = piece.str();
    const size_t last = s.find_last_not_of(' ');
    if (last != std::string::npos && s[last] == '=') {
        // The key is the last word before the equals sign: "player HP = " is trimmed to "player
        // HP", which gives HP. A lone "=" gives an empty key, which names nothing.
        std::string rest = s.substr(0, last);
        const size_t keyEnd = rest.find_last_not_of(' ');
        rest.resize(keyEnd == std::string::npos ? 0 : keyEnd + 1);
        const size_t space = rest.rfind(' ');
        pendingKey_ = String(space == std::string::npos ? rest : rest.substr(space + 1));
    } else {
        pendingKey_ = String();
    }
    text_ << s;
    return *this;
}

EventLogger& EventLogger::operator<<(int value) {
    // A number uses up the key, so of two numbers in a row the second goes into the sentence only.
    if (!pendingKey_.isEmpty()) {
        record_.addChild(DOVariable(pendingKey_, value));
        pendingKey_ = String();
    }
    text_ << value;
    return *this;
}

EventLogger& EventLogger::operator<<(float value) {
    if (!pendingKey_.isEmpty()) {
        record_.addChild(DOVariable(pendingKey_, value));
        pendingKey_ = String();
    }
    text_ << value;
    return *this;
}

void EventLogger::send(const String& name) {
    record_.setName("MSG");
    const std::string sentence = text_.str();
    record_.setString(sentence.data(), static_cast<int>(sentence.size()));
    logEvent(name, record_);
    // logEvent has made its own copy of the record, so it can be emptied for the next sentence.
    // str() drops the text, while clear() resets the stream's error flags.
    text_.str(std::string());
    text_.clear();
    record_.removeAllChildren();
}
