#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/String.h"
#include "telemetry/Serialisable.h"

// A typed message: a 12-byte header (payload length, type, version, all
// big-endian) followed by the payload, kept in one owned buffer.
class DataObject : public Serialisable {
public:
    static constexpr int kHeaderSize = 12;

    explicit DataObject(int32_t type, int32_t version = 1);
    ~DataObject() override = default;
    DataObject(const DataObject& other);
    DataObject& operator=(const DataObject& other);

    uint32_t payloadLength() const { return payloadLength_; }
    int32_t type() const { return type_; }
    int32_t version() const { return version_; }
    int32_t defaultType() const { return defaultType_; }
    int bufferCapacity() const { return static_cast<int>(buffer_.size()); }
    const uint8_t* buffer() const { return buffer_.data(); }

protected:
    // Makes payloadLength n; when the buffer is smaller than n + 12 it is
    // replaced by one of exactly n + 12 bytes (old content dropped).
    // Returns the payload's start (offset 12).
    uint8_t* reservePayload(uint32_t n);
    // Writes the header at offset 0 from the current fields.
    void writeHeader();

private:
    uint32_t payloadLength_ = 0;
    int32_t type_;
    int32_t version_;
    int32_t defaultType_;
    std::vector<uint8_t> buffer_;
};

// One named value in a data-object tree, with an ordered list of owned
// children. Value types: none (a container), float, int, bool, string.
class DOVariable : public DataObject {
public:
    enum ValueType : int32_t { kNone = 0, kFloat = 1, kInt = 2, kBool = 3, kString = 4 };
    // Longest string value; longer values are cut to this many bytes.
    static constexpr int kMaxStringLength = 4095;

    DOVariable();
    explicit DOVariable(const String& name);
    DOVariable(const String& name, const DOVariable& child);
    DOVariable(const String& name, float value);
    // A double literal is stored as a float value.
    DOVariable(const String& name, double value) : DOVariable(name, static_cast<float>(value)) {}
    DOVariable(const String& name, int value);
    DOVariable(const String& name, bool value);
    DOVariable(const String& name, const String& value);
    // A plain C text is a string value (and not a bool).
    DOVariable(const String& name, const char* value);
    DOVariable(const String& name, const char* bytes, int length);
    DOVariable(const DOVariable& other);
    DOVariable& operator=(const DOVariable& other);
    ~DOVariable() override = default;

    const String& name() const { return name_; }
    void setName(const String& name) { name_ = name; }
    int32_t valueType() const { return valueType_; }

    // Value setters change the value type to match.
    void setFloat(float value);
    void setInt(int value);
    void setBool(bool value);
    void setString(const char* bytes, int length);
    void setString(const String& value) { setString(value.c_str(), value.length()); }

    // Copy the value out when the type matches; otherwise false and the
    // out value is left alone.
    bool getFloat(float& out) const;
    bool getInt(int& out) const;
    bool getBool(bool& out) const;
    bool getString(String& out) const;
    int stringLength() const { return stringLength_; }

    // Appends a deep copy.
    void addChild(const DOVariable& child);
    // The last child with exactly this name, or null.
    DOVariable* findChild(const String& name) const;
    int childCount() const { return static_cast<int>(children_.size()); }
    DOVariable* childAt(int index) const;
    void removeAllChildren() { children_.clear(); }

    // Whole message: header then the record tree. Returns 0 (and null) only
    // when the tree is larger than a 32-bit length can announce.
    int serialise(const uint8_t** bytes) override;
    // Trees are built and sent, never read back here; see DOVariableReader.
    void deserialise(const uint8_t* bytes, int length) override;

private:
    uint64_t recordSize() const;
    uint8_t* writeRecord(uint8_t* out) const;
    void copyFrom(const DOVariable& other);

    String name_;
    int32_t valueType_ = kNone;
    char stringValue_[kMaxStringLength + 1] = {};
    int stringLength_ = 0;
    uint8_t scalarValue_[4] = {};
    std::vector<std::unique_ptr<DOVariable>> children_;
};
