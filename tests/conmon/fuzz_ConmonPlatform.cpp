// libFuzzer target: the conmon message and platform status readers must
// take any body at any size without reading past it.
#include "conmon_message.h"
#include "conmon_platform.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool ok)
{
    if (!ok)
        abort();
}

// Most results are dropped, because running the reader over the bytes is the test; only returned
// pointers and strings are checked.
void ReadBody(const uint8_t *body, size_t size)
{
    char text[200];
    conmon_platform_message_get_type(body, size);
    conmon_platform_status_get_u16_8(body, size);
    conmon_platform_status_get_u32_12(body, size);
    conmon_platform_status_get_u32_16(body, size);
    // Four indices are tried whatever the body says, so indices beyond its interfaces are asked
    // for too; null is an accepted answer.
    for (uint16_t n = 0; n < 4; ++n) {
        if (const uint8_t *e = conmon_platform_interface_status_get_interface(body, size, n)) {
            Check(e >= body && e + CONMON_PLATFORM_INTERFACE_ENTRY_SIZE <= body + size);
            conmon_platform_interface_get_flags(e);
            conmon_platform_get_u32_0(e);
        }
    }
    conmon_platform_interface_status_get_flags(body, size);
    conmon_platform_clocking_status_get_mute(body, size);
    conmon_platform_clocking_status_get_u16_10(body, size);
    conmon_platform_srate_status_get_num_rates(body, size);
    conmon_platform_encoding_status_get_num_encodings(body, size);
    const uint16_t interfaces = conmon_platform_ifstats_status_get_num_interfaces(body, size);
    for (uint16_t i = 0; i < interfaces && i < 8; ++i) {
        const uint16_t entries = conmon_platform_ifstats_status_get_num_entries(body, size, i);
        // Goes one past the last entry on purpose: with 2 entries, j reaches 2. The reader may
        // return null there, but not a pointer outside the body.
        for (uint16_t j = 0; j <= entries && j < 8; ++j) {
            if (const uint8_t *e = conmon_platform_ifstats_status_get_entry(body, size, i, j)) {
                Check(e >= body && e + CONMON_PLATFORM_IFSTATS_ENTRY_SIZE <= body + size);
                conmon_platform_ifstats_get_u32_20(e);
            }
        }
    }
    conmon_platform_versions_status_get_capabilities(body, size);
    if (conmon_platform_manf_versions_status_get_first_string(body, size, text, sizeof text))
        Check(std::strlen(text) <= CONMON_PLATFORM_MANF_STRING_SIZE);
    if (conmon_platform_manf_versions_status_get_second_string(body, size, text, sizeof text))
        Check(std::strlen(text) <= CONMON_PLATFORM_MANF_STRING_SIZE);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The block has the input's exact size, so a sanitizer notices a read past its end.
    uint8_t *copy = static_cast<uint8_t *>(malloc(size ? size : 1));
    if (size)
        std::memcpy(copy, data, size);
    ReadBody(copy, size);
    // The same bytes as a conmon message: its body only when it validates.
    if (conmon_message_validate(copy, size) == 0) {
        // The body's position and size come from the message itself, so its length must fit the
        // copy before the body is read.
        Check(conmon_message_get_length(copy) <= size);
        // This second pass starts inside the block and ends where the message says, not where the
        // input does.
        ReadBody(conmon_message_get_body(copy), conmon_message_get_body_size(copy));
    }
    free(copy);
    return 0;
}
