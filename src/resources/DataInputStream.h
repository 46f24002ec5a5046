#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/Array.h"
#include "core/String.h"

// The reader over one resource: either a loose file read straight from disk
// (file mode) or a bundle entry held whole in memory (memory mode).
//
// Byte order: file mode reads integers most significant byte first, memory
// mode least significant first, and swapBytes reverses the result. A fresh
// stream has swapBytes set, so a loose file reads little-endian; a bundle's
// directory (file mode, swapBytes off) and a bundle entry (memory mode,
// swapBytes on) read big-endian.
//
// Reads and skips never go past the end: the missing destination bytes are
// zero, the position stops at the end and overrun() reports it.
class DataInputStream {
public:
    DataInputStream() = default;
    ~DataInputStream() { close(); }
    DataInputStream(const DataInputStream&) = delete;
    DataInputStream& operator=(const DataInputStream&) = delete;

    // Opens a loose file: the remembered path when there is one, else the
    // program's folder and then every search path. Returns the length; 0
    // when nothing opens or the file is empty.
    int openFile(const char* name);
    // Loads the entry of the bundle whose stored name ends with name.
    // Returns its length; 0 when the bundle file does not open or is empty;
    // -1 when the entry is missing or unreadable (stream left closed).
    int openFromBundle(const char* name, const char* bundleName);
    // Holds a copy of bytes as a Loaded stream, read like a bundle entry
    // (big-endian). Returns the length.
    int openFromMemory(const uint8_t* bytes, int length);
    // Names of the bundle's records in file order.
    Array<String> listBundle(const char* bundleName);
    // Names inside exeParent + folder.
    static Array<String> listFolder(const String& folder);

    void close();
    int size() const { return length_; }
    const uint8_t* getData() const { return data_; }
    const String& path() const { return path_; }
    bool isOpen() const { return data_ != nullptr || file_ != nullptr; }
    bool isMemoryMode() const { return data_ != nullptr; }
    bool swapsBytes() const { return swapBytes_; }
    // Where the open stream's bytes lie unchanged on disk: a loose file from
    // its start, or an entry stored uncompressed in a bundle. False for a
    // compressed entry or bytes given from memory.
    bool fileRange(std::string& file, int64_t& offset) const;

    void read(void* dst, int count);
    int32_t readInt();
    float readFloat();
    void skip(int count);
    // Bytes left before the end (memory mode: exact; file mode: by length).
    int remaining() const;
    int tell() const;
    bool overrun() const { return overrun_; }

private:
    // Resolves name as a loose file through the program folder and the
    // search paths; on success the file is open and path_ is set.
    bool resolveAndOpen(const char* name);
    bool openDiskPath(const std::string& diskPath);
    void adoptBuffer(uint8_t* buffer, int length);

    uint8_t* data_ = nullptr;
    int position_ = 0;
    int length_ = 0;
    String path_;
    bool swapBytes_ = true;
    FILE* file_ = nullptr;
    // The remembered path is the bundle file, not a loose copy of the
    // resource: re-opening must search again instead of reading the bundle.
    bool pathIsBundle_ = false;
    bool overrun_ = false;
    int64_t rangeOffset_ = -1;  // see fileRange; -1 when there is none
};
