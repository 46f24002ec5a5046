/*
 * Derives a fixed-length text from the first usable network hardware address. machineIdentifier
 * walks the system's interface list and hands the address it picks to formatMachineIdentifier;
 * when there is none it formats a null address, so the result has 96 digits either way.
 */
#include "telemetry/MachineId.h"

#ifndef __EMSCRIPTEN__
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#endif

#include <cstdio>
#include <cstring>

namespace {
constexpr int kRecordBytes = 48;
constexpr int kAddressField = 8;
}  // namespace

std::string formatMachineIdentifier(const uint8_t* address, int length) {
    // Starts as zeros, so a 6-byte address leaves bytes 6 and 7 zero.
    uint8_t record[kRecordBytes] = {};
    if (address && length > 0)
        std::memcpy(record, address, static_cast<size_t>(length < kAddressField ? length : kAddressField));
    std::string text;
    text.reserve(kRecordBytes * 2);
    char digits[3];
    for (uint8_t byte : record) {
        std::snprintf(digits, sizeof digits, "%.2x", byte);
        text += digits;
    }
    return text;
}

std::string machineIdentifier() {
#ifdef __EMSCRIPTEN__
    // A page sees no network hardware: the identifier of a machine without
    // an address.
    return formatMachineIdentifier(nullptr, 0);
#else
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return formatMachineIdentifier(nullptr, 0);
    std::string result;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface may have no address, and the family must be known before the cast below.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET) continue;
        if (entry->ifa_flags & IFF_LOOPBACK) continue;
        const sockaddr_ll* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        if (link->sll_halen == 0) continue;
        // Copies the address into text while the list that holds it still exists.
        result = formatMachineIdentifier(link->sll_addr, link->sll_halen);
        break;
    }
    ::freeifaddrs(list);
    return result.empty() ? formatMachineIdentifier(nullptr, 0) : result;
#endif
}
