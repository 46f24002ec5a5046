/*
 * Builds trees of named values and turns them into one contiguous message. Serialising takes two
 * passes: the first adds up the exact size of the tree, the second writes the records depth first
 * into the buffer, and the header is filled in last. Both passes have to agree byte for byte, so a
 * change to the record layout belongs in both and in DOVariableReader. A parent owns its children,
 * and copying a variable copies the whole tree below it but not the serialised bytes.
 */
#include "telemetry/DataObject.h"

#include <cstring>
#include <limits>

#include "telemetry/BigEndian.h"

DataObject::DataObject(int32_t type, int32_t version) : type_(type), version_(version), defaultType_(type) {}

// The buffer is a cache of the last serialisation; copies start without one.
DataObject::DataObject(const DataObject& other)
    : Serialisable(), type_(other.type_), version_(other.version_), defaultType_(other.defaultType_) {}

// The target keeps its own buffer and payload length, which go on describing its last
// serialisation until the next one.
DataObject& DataObject::operator=(const DataObject& other) {
    if (this != &other) {
        type_ = other.type_;
        version_ = other.version_;
        defaultType_ = other.defaultType_;
    }
    return *this;
}

uint8_t* DataObject::reservePayload(uint32_t n) {
    payloadLength_ = n;
    const size_t needed = static_cast<size_t>(n) + kHeaderSize;
    // The buffer grows but does not shrink: a payload of 100 makes it 112 bytes, and a later
    // payload of 20 reuses those 112. Growing replaces it, so pointers handed out earlier stop
    // being valid.
    if (buffer_.size() < needed) {
        std::vector<uint8_t> fresh(needed);
        buffer_.swap(fresh);
    }
    return buffer_.data() + kHeaderSize;
}

void DataObject::writeHeader() {
    if (buffer_.size() < static_cast<size_t>(kHeaderSize)) buffer_.resize(kHeaderSize);
    writeBigEndian32(buffer_.data(), payloadLength_);
    writeBigEndian32(buffer_.data() + 4, static_cast<uint32_t>(type_));
    writeBigEndian32(buffer_.data() + 8, static_cast<uint32_t>(version_));
}

DOVariable::DOVariable() : DataObject(0, 1) {}

DOVariable::DOVariable(const String& name) : DataObject(0, 1), name_(name) {}

DOVariable::DOVariable(const String& name, const DOVariable& child) : DataObject(0, 1), name_(name) { addChild(child); }

DOVariable::DOVariable(const String& name, float value) : DataObject(0, 1), name_(name) { setFloat(value); }
DOVariable::DOVariable(const String& name, int value) : DataObject(0, 1), name_(name) { setInt(value); }
DOVariable::DOVariable(const String& name, bool value) : DataObject(0, 1), name_(name) { setBool(value); }

DOVariable::DOVariable(const String& name, const String& value) : DataObject(0, 1), name_(name) { setString(value); }

DOVariable::DOVariable(const String& name, const char* value) : DataObject(0, 1), name_(name) {
    // A null text is stored as an empty string value.
    setString(value ? value : "", value ? static_cast<int>(std::strlen(value)) : 0);
}

DOVariable::DOVariable(const String& name, const char* bytes, int length) : DataObject(0, 1), name_(name) {
    setString(bytes, length);
}

DOVariable::DOVariable(const DOVariable& other) : DataObject(other) { copyFrom(other); }

DOVariable& DOVariable::operator=(const DOVariable& other) {
    if (this != &other) {
        DataObject::operator=(other);
        // Copy through a temporary so assigning a variable from one of its
        // own descendants never reads a child that was just released.
        DOVariable copy(other);
        name_ = copy.name_;
        valueType_ = copy.valueType_;
        std::memcpy(stringValue_, copy.stringValue_, sizeof stringValue_);
        stringLength_ = copy.stringLength_;
        std::memcpy(scalarValue_, copy.scalarValue_, sizeof scalarValue_);
        children_ = std::move(copy.children_);
    }
    return *this;
}

void DOVariable::copyFrom(const DOVariable& other) {
    name_ = other.name_;
    valueType_ = other.valueType_;
    std::memcpy(stringValue_, other.stringValue_, sizeof stringValue_);
    stringLength_ = other.stringLength_;
    std::memcpy(scalarValue_, other.scalarValue_, sizeof scalarValue_);
    children_.clear();
    children_.reserve(other.children_.size());
    // Copying a child runs its copy constructor, which comes back here, so the whole subtree is
    // duplicated.
    for (const auto& child : other.children_) children_.push_back(std::make_unique<DOVariable>(*child));
}

void DOVariable::setFloat(float value) {
    valueType_ = kFloat;
    // The scalar is kept in the host's byte order; writeRecord turns it big-endian.
    std::memcpy(scalarValue_, &value, 4);
}

void DOVariable::setInt(int value) {
    valueType_ = kInt;
    int32_t v = value;
    std::memcpy(scalarValue_, &v, 4);
}

void DOVariable::setBool(bool value) {
    valueType_ = kBool;
    std::memset(scalarValue_, 0, 4);
    scalarValue_[0] = value ? 1 : 0;
}

void DOVariable::setString(const char* bytes, int length) {
    valueType_ = kString;
    if (!bytes || length < 0) length = 0;
    if (length > kMaxStringLength) length = kMaxStringLength;
    // memmove, because the bytes may lie in this variable's own string buffer. The cut to 4095
    // leaves index 4095 free for the terminator, which is not part of the stored length.
    if (length > 0) std::memmove(stringValue_, bytes, static_cast<size_t>(length));
    stringValue_[length] = '\0';
    stringLength_ = length;
}

bool DOVariable::getFloat(float& out) const {
    if (valueType_ != kFloat) return false;
    std::memcpy(&out, scalarValue_, 4);
    return true;
}

bool DOVariable::getInt(int& out) const {
    if (valueType_ != kInt) return false;
    int32_t v;
    std::memcpy(&v, scalarValue_, 4);
    out = v;
    return true;
}

bool DOVariable::getBool(bool& out) const {
    if (valueType_ != kBool) return false;
    out = scalarValue_[0] != 0;
    return true;
}

bool DOVariable::getString(String& out) const {
    if (valueType_ != kString) return false;
    out = String(stringValue_, static_cast<size_t>(stringLength_));
    return true;
}

void DOVariable::addChild(const DOVariable& child) { children_.push_back(std::make_unique<DOVariable>(child)); }

DOVariable* DOVariable::findChild(const String& name) const {
    // Searching from the back lets a later child hide an earlier one of the same name. The pointer
    // found stays valid while further children are added, since the list holds pointers and the
    // children themselves do not move.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if ((*it)->name_.equals(name)) return it->get();
    return nullptr;
}

DOVariable* DOVariable::childAt(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)].get();
}

// Sums in 64 bits so that a huge tree does not wrap round before serialise compares it with its
// limit. An int named HP without children takes 4 + 2 + 4 + 4 + 4 = 18 bytes.
uint64_t DOVariable::recordSize() const {
    uint64_t size = 4 + static_cast<uint64_t>(name_.length()) + 4;
    switch (valueType_) {
    case kFloat:
    case kInt:
    case kBool: size += 4; break;
    case kString: size += 4 + static_cast<uint64_t>(stringLength_); break;
    default: break;
    }
    size += 4;
    for (const auto& child : children_) size += child->recordSize();
    return size;
}

// Needs recordSize() bytes at out and checks no bounds itself. Returns the position just after the
// record, which is where the next sibling starts.
uint8_t* DOVariable::writeRecord(uint8_t* out) const {
    writeBigEndian32(out, static_cast<uint32_t>(name_.length()));
    out += 4;
    std::memcpy(out, name_.c_str(), static_cast<size_t>(name_.length()));
    out += name_.length();
    writeBigEndian32(out, static_cast<uint32_t>(valueType_));
    out += 4;
    switch (valueType_) {
    case kFloat:
    case kInt: {
        uint32_t bits;
        std::memcpy(&bits, scalarValue_, 4);
        writeBigEndian32(out, bits);
        out += 4;
        break;
    }
    case kBool:
        out[0] = scalarValue_[0] ? 1 : 0;
        out[1] = out[2] = out[3] = 0;
        out += 4;
        break;
    case kString:
        writeBigEndian32(out, static_cast<uint32_t>(stringLength_));
        out += 4;
        std::memcpy(out, stringValue_, static_cast<size_t>(stringLength_));
        out += stringLength_;
        break;
    default: break;
    }
    writeBigEndian32(out, static_cast<uint32_t>(children_.size()));
    out += 4;
    for (const auto& child : children_) out = child->writeRecord(out);
    return out;
}

int DOVariable::serialise(const uint8_t** bytes) {
    const uint64_t size = recordSize();
    // The whole message must fit both the 32-bit payload length and the
    // int byte count handed back to the caller.
    if (size > static_cast<uint64_t>(std::numeric_limits<int>::max() - kHeaderSize)) {
        if (bytes) *bytes = nullptr;
        return 0;
    }
    // reservePayload sets the payload length that writeHeader stores, so it has to run first.
    // Children are written as bare records and one header covers the tree: 18 bytes of records
    // return 30.
    uint8_t* payload = reservePayload(static_cast<uint32_t>(size));
    writeRecord(payload);
    writeHeader();
    // The bytes still belong to this object and are overwritten by its next serialise.
    if (bytes) *bytes = buffer();
    return static_cast<int>(size) + kHeaderSize;
}

void DOVariable::deserialise(const uint8_t*, int) {}
