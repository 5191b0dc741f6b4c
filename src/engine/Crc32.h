#pragma once
// CRC-32 of IEEE 802.3 (reflected 0xEDB88320, start 0xFFFFFFFF, result inverted); the network
// transport's checksum. A length below 1 gives 0.
#include <cstdint>

uint32_t crc32(const void* bytes, int32_t length);
