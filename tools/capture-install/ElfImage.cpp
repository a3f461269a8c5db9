/*
 * Decides from the bytes alone whether a program image is complete and of a kind that can start
 * here. The header is checked first, then the bounds of both tables, then the range each entry
 * describes, so that every read stays within what an earlier check has covered. The first check to
 * fail sets the reason and ends the test.
 */
#include "ElfImage.h"

#include <elf.h>
#include <link.h>

#include <cstring>

namespace {

using Header = ElfW(Ehdr);
using Segment = ElfW(Phdr);
using Section = ElfW(Shdr);

// [offset, offset + count * size) within `total`, without overflow.
bool Within(uint64_t offset, uint64_t count, uint64_t size, uint64_t total)
{
    // Dividing what is left avoids a product that could wrap. With total 1000, offset 64 and size
    // 56, 936 / 56 is 16, so 16 entries fit and 17 do not. Size 0 needs only the offset within.
    return offset <= total && (size == 0 || count <= (total - offset) / size);
}

// The machine this installer was built for: a helper of this build is of
// the same one, and a copy of another would not start (ENOEXEC).
constexpr auto kOwnMachine =
#if defined(__x86_64__)
    EM_X86_64;
#elif defined(__aarch64__)
    EM_AARCH64;
#elif defined(__i386__)
    EM_386;
#elif defined(__arm__)
    EM_ARM;
#elif defined(__riscv)
    EM_RISCV;
#elif defined(__powerpc64__)
    EM_PPC64;
#elif defined(__s390x__)
    EM_S390;
#else
#error "name the ELF machine of this kind of processor"
#endif

template <typename T> T At(const std::vector<char> &content, uint64_t offset)
{
    // Copied out because an offset taken from the file may not be aligned for T. No bounds are
    // checked here: the caller must have done so.
    T value;
    std::memcpy(&value, content.data() + offset, sizeof value);
    return value;
}

} // namespace

bool IsWholeElfExecutable(const std::vector<char> &content, std::string &reason)
{
    const uint64_t total = content.size();
    if (total < sizeof(Header) || std::memcmp(content.data(), ELFMAG, SELFMAG) != 0) {
        reason = "has no ELF header";
        return false;
    }
    const Header header = At<Header>(content, 0);
    const unsigned char ownData = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
    if (header.e_ident[EI_CLASS] != (sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32)
        || header.e_ident[EI_DATA] != ownData || header.e_ident[EI_VERSION] != EV_CURRENT
        || header.e_machine != kOwnMachine || (header.e_type != ET_EXEC && header.e_type != ET_DYN)) {
        reason = "is not an ELF executable of this machine";
        return false;
    }
    // The entry size must be exactly the struct's, as the loops below step by sizeof.
    if (header.e_phentsize != sizeof(Segment) || header.e_phnum == 0
        || !Within(header.e_phoff, header.e_phnum, sizeof(Segment), total)) {
        reason = "is not a whole ELF executable: its program headers are missing or cut short";
        return false;
    }
    if (header.e_shentsize != sizeof(Section) || header.e_shnum == 0
        || !Within(header.e_shoff, header.e_shnum, sizeof(Section), total)) {
        reason = "is not a whole ELF executable: its section headers are missing or cut short";
        return false;
    }
    // Matters only for ET_DYN at the end; a fixed-address ET_EXEC may be static and have none.
    bool interpreter = false;
    for (uint64_t i = 0; i < header.e_phnum; ++i) {
        const Segment segment = At<Segment>(content, header.e_phoff + i * sizeof(Segment));
        // The size in the file counts, not p_memsz: zero-filled memory takes no bytes there.
        if (!Within(segment.p_offset, 1, segment.p_filesz, total)) {
            reason = "is not a whole ELF executable: a segment lies past its end";
            return false;
        }
        interpreter = interpreter || segment.p_type == PT_INTERP;
    }
    for (uint64_t i = 0; i < header.e_shnum; ++i) {
        const Section section = At<Section>(content, header.e_shoff + i * sizeof(Section));
        // A SHT_NOBITS section, such as .bss, has a size but no bytes in the file, so its range is
        // not tested.
        if (section.sh_type != SHT_NOBITS && !Within(section.sh_offset, 1, section.sh_size, total)) {
            reason = "is not a whole ELF executable: a section lies past its end";
            return false;
        }
    }
    // A position-independent program names its loader and where it starts;
    // a shared library, of the same type, has neither.
    if (header.e_type == ET_DYN && (!interpreter || header.e_entry == 0)) {
        reason = "is not an ELF executable: a shared library (no interpreter or no entry point)";
        return false;
    }
    return true;
}
