// The crash reporter's Linux side: registers from the signal context, the
// program's ELF symbol table and build id, threads from /proc/self/task
// stopped one at a time by a real-time signal, memory read through
// process_vm_readv, regions from /proc/self/maps, loaded images from the
// dynamic loader, and the dialog as an SDL message box.
#ifndef __APPLE__

#include "host/crash_internal.h"

#include <SDL3/SDL.h>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <linux/futex.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Answers the reporter's system questions from /proc, loader callbacks and a private mapping of
// the program's file. CrashOs_LoadSymbols and CrashOs_InstallSuspend prepare state that the symbol
// and suspend functions later depend on; without them those report no name or no answer. Stopping
// a thread is a handshake over one shared slot: the reporter publishes a target and ticket and
// sends a signal, and the target's handler copies its registers, then waits until CrashOs_Resume
// releases the ticket. Several functions work in static buffers, so they must not run on two
// threads at once.
extern char **environ;

namespace
{

// The program's symbol table, mapped read-only from its file at install.
const Elf64_Sym *s_symbols;
// Entries in s_symbols. The mapping behind both tables is kept for the life of the process, so
// names returned from it stay valid.
size_t s_symbol_count;
const char *s_strings;
size_t s_strings_size;
// Symbols that pass the same filter as the lookup; zero turns CrashOs_Symbol off.
unsigned long s_named;
uint64_t s_bias; // where the program's addresses are loaded

// Reads a small file whole into `out` (NUL-terminated); its length, -1 on failure.
ssize_t ReadSmall(const char *path, char *out, size_t size)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    size_t n = 0;
    // Files in /proc may arrive in several pieces, so reading goes on until the end. One byte is
    // kept for the terminator, and longer files are cut without notice: size 128 keeps 127 bytes.
    // A read error returns what came before it, possibly length 0.
    while (n + 1 < size) {
        const ssize_t got = read(fd, out + n, size - 1 - n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        n += size_t(got);
    }
    close(fd);
    out[n] = '\0';
    return ssize_t(n);
}

// The value of "key" in text of "key<separator>value" lines, trimmed, into out.
bool FieldOf(const char *text, const char *key, char separator, char *out, size_t size)
{
    // The key must start the line and be followed by blanks and the separator, so NAME matches
    // neither PRETTY_NAME nor NAMESPACE. The first match decides. If the key is absent `out` is
    // untouched and the caller's default survives; an empty value clears `out` and returns false.
    const size_t key_length = std::strlen(key);
    for (const char *line = text; line && *line;) {
        const char *end = std::strchr(line, '\n');
        const size_t length = end ? size_t(end - line) : std::strlen(line);
        if (length > key_length && std::strncmp(line, key, key_length) == 0) {
            const char *p = line + key_length;
            while (p < line + length && (*p == ' ' || *p == '\t'))
                ++p;
            if (p < line + length && *p == separator) {
                ++p;
                // Quotes go along with the blanks, here and at the end: NAME="Some Linux" yields
                // Some Linux.
                while (p < line + length && (*p == ' ' || *p == '\t' || *p == '"'))
                    ++p;
                size_t value = size_t(line + length - p);
                while (value > 0 && (p[value - 1] == '"' || p[value - 1] == ' '))
                    --value;
                // A value too long is cut to leave room for the terminator.
                if (value >= size) value = size - 1;
                std::memcpy(out, p, value);
                out[value] = '\0';
                return value > 0;
            }
        }
        line = end ? end + 1 : nullptr;
    }
    return false;
}

// The program's own image: the loader lists it first.
struct MainImage {
    // Added to the addresses in the ELF headers to get the ones in memory; 0 for a program linked
    // at a fixed address.
    uint64_t bias;
    const ElfW(Phdr) * headers;
    int count;
};

// A nonzero return ends dl_iterate_phdr, so only the first entry is taken.
int FindMain(struct dl_phdr_info *info, size_t, void *data)
{
    *static_cast<MainImage *>(data) = {info->dlpi_addr, info->dlpi_phdr, info->dlpi_phnum};
    return 1;
}

// Carries the query through dl_iterate_phdr, which passes just one pointer. `index` counts images
// visited, and 0 is the program.
struct ImageSearch {
    uint64_t address;
    CrashImage *out;
    int index;
    bool found;
};

int FindContaining(struct dl_phdr_info *info, size_t, void *data)
{
    ImageSearch &s = *static_cast<ImageSearch *>(data);
    const int index = s.index++;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        const uint64_t start = info->dlpi_addr + ph.p_vaddr;
        // With load address 0x555555554000, a segment at 0x1000 of size 0x2000 covers
        // 0x555555555000 up to, but not including, 0x555555557000.
        if (s.address >= start && s.address < start + ph.p_memsz) {
            // The load address, not the segment's start, so address minus base is the address used
            // in the ELF file.
            s.out->base = info->dlpi_addr;
            s.out->executable = index == 0;
            // The loader gives the program itself an empty name, so the resolved path stands in.
            s.out->path = index == 0 ? crash.executable : info->dlpi_name;
            s.found = true;
            return 1;
        }
    }
    return 0;
}

bool IsSystemLibrary(const char *path)
{
    if (!path || path[0] != '/') return true; // the kernel's vDSO
    // The closing slash matters: without it "/usr/lib" would also match /usr/libexec.
    for (const char *folder : {"/usr/lib/", "/lib/", "/lib64/", "/usr/lib64/"})
        if (std::strncmp(path, folder, std::strlen(folder)) == 0) return true;
    return false;
}

struct LibraryList {
    int index;
    unsigned skipped;
};

// Returns 0 to keep the iteration going through every image.
int ListLibrary(struct dl_phdr_info *info, size_t, void *data)
{
    LibraryList &list = *static_cast<LibraryList *>(data);
    const char *path = list.index++ == 0 ? crash.executable : info->dlpi_name;
    if (IsSystemLibrary(path))
        ++list.skipped;
    else
        Crash_Append("  0x%016llX  %s\n", (unsigned long long)info->dlpi_addr, path);
    return 0;
}

// Other threads stop in this handler while the reporter reads them: the
// reporter names the target and a ticket, the target copies its registers
// and waits until the reporter releases that ticket.
struct SuspendSlot {
    // Kernel id of the thread that may answer. It is 0 after a resume, so a signal that arrives
    // late is ignored.
    std::atomic<uint64_t> target{0};
    // Grows by one per request and tells a current answer from an old one.
    std::atomic<int> ticket{0};
    // Ticket of the last copied registers; the reporter sleeps on this word.
    std::atomic<int> captured{0};
    // Ticket up to which stopped threads may go on; the handler sleeps on this word.
    std::atomic<int> released{0};
    // Plain data without a lock: the target finishes writing it before storing `captured`, and the
    // reporter reads it only after seeing its ticket there.
    CrashMachine machine;
};
SuspendSlot s_suspend;
int s_suspend_signal = -1;

// Sleeps only if the word still holds `value`, which the kernel checks itself, so a change just
// before the call is not missed. It may also return on timeout or a signal, so callers loop and
// test again. `nanoseconds` must stay below one second.
void FutexWait(std::atomic<int> *word, int value, long nanoseconds)
{
    struct timespec wait = {0, nanoseconds};
    syscall(SYS_futex, reinterpret_cast<int *>(word), FUTEX_WAIT_PRIVATE, value, &wait, nullptr, 0);
}

void FutexWake(std::atomic<int> *word)
{
    syscall(SYS_futex, reinterpret_cast<int *>(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr,
            0);
}

void SuspendSignal(int, siginfo_t *, void *context)
{
    // The signal can land between a system call and the interrupted code's look at errno.
    const int saved_errno = errno;
    if (s_suspend.target.load() == CrashOs_ThreadId()) {
        const int ticket = s_suspend.ticket.load();
        // Must come before `captured` is stored, or the reporter could copy half-written
        // registers.
        CrashOs_ReadContext(context, &s_suspend.machine);
        s_suspend.captured.store(ticket);
        FutexWake(&s_suspend.captured);
        // With ticket 3 and `released` at 2 the thread waits, and at 3 or more it leaves. Testing
        // for less, not for inequality, also frees a thread that wakes after a later ticket was
        // released. The 50 ms limit makes it look again even without a wake.
        for (int released; (released = s_suspend.released.load()) < ticket;)
            FutexWait(&s_suspend.released, released, 50000000);
    }
    errno = saved_errno;
}

// Memory that may not be mapped, read through a pipe: the kernel refuses
// the write with EFAULT instead of faulting. Used when process_vm_readv is
// not allowed.
bool ReadThroughPipe(uint64_t address, void *out, size_t length)
{
    // Created on first use and kept. Non-blocking, so neither end can hang the report.
    static int s_pipe[2] = {-1, -1};
    if (s_pipe[0] < 0 && pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    char *dst = static_cast<char *>(out);
    while (length > 0) {
        // A part is at most one 4096-byte page and is read back before the next is written, so the
        // pipe starts each round empty and has room.
        const size_t part = length < 4096 ? length : 4096;
        const ssize_t wrote = write(s_pipe[1], reinterpret_cast<const void *>(address), part);
        // The kernel's EFAULT for an unmapped address ends up here. A short write is fine: the
        // loop goes on from where it stopped.
        if (wrote <= 0) return false;
        if (read(s_pipe[0], dst, size_t(wrote)) != wrote) return false;
        address += uint64_t(wrote);
        dst += wrote;
        length -= size_t(wrote);
    }
    return true;
}

} // namespace

// The same number that names the thread's folder in /proc/self/task and that tgkill takes.
uint64_t CrashOs_ThreadId(void)
{
    return uint64_t(syscall(SYS_gettid));
}

void CrashOs_ReadContext(const void *context, CrashMachine *out)
{
    *out = CrashMachine{};
    // Leaves the cleared record: no registers and CRASH_ACCESS_AT.
    if (!context) return;
    const ucontext_t *uc = static_cast<const ucontext_t *>(context);
#if defined(__x86_64__)
    const greg_t *g = uc->uc_mcontext.gregs;
    out->pc = uint64_t(g[REG_RIP]);
    out->sp = uint64_t(g[REG_RSP]);
    out->fp = uint64_t(g[REG_RBP]);
    out->lr = 0;
    // The page-fault error code: bit 1 a write, bit 4 an instruction fetch.
    if (g[REG_TRAPNO] == 14) {
        // The fetch bit is tested before the write bit: 0x14 is an execute, 0x7 a write, 0x4 a
        // read. Other traps skip this and keep CRASH_ACCESS_AT.
        const uint64_t code = uint64_t(g[REG_ERR]);
        out->access = (code & 0x10)  ? CRASH_ACCESS_EXEC
                      : (code & 0x2) ? CRASH_ACCESS_WRITE
                                     : CRASH_ACCESS_READ;
    }
    static const struct {
        const char *name;
        int index;
    } kOrder[] = {{"rip", REG_RIP}, {"rsp", REG_RSP}, {"rbp", REG_RBP}, {"rax", REG_RAX},
                  {"rbx", REG_RBX}, {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI},
                  {"rdi", REG_RDI}, {"r8", REG_R8},   {"r9", REG_R9},   {"r10", REG_R10},
                  {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13}, {"r14", REG_R14},
                  {"r15", REG_R15}};
    for (const auto &r : kOrder) {
        out->regs[out->count].name = r.name;
        out->regs[out->count++].value = uint64_t(g[r.index]);
    }
#elif defined(__aarch64__)
    const mcontext_t &mc = uc->uc_mcontext;
    out->pc = mc.pc;
    out->sp = mc.sp;
    // By the AArch64 calling convention x29 is the frame pointer and x30 the link register.
    out->fp = mc.regs[29];
    out->lr = mc.regs[30];
    // The exception syndrome sits in the context's extension records.
    for (size_t at = 0; at + 16 <= sizeof mc.__reserved;) {
        uint32_t magic, size;
        std::memcpy(&magic, mc.__reserved + at, 4);
        std::memcpy(&size, mc.__reserved + at + 4, 4);
        // Magic 0 ends the list. The size includes the 8-byte header, so a smaller one is
        // malformed, and a size of 0 would keep the loop on the same record forever.
        if (magic == 0 || size < 8) break;
        if (magic == 0x45535201u) { // the syndrome record
            uint64_t esr;
            std::memcpy(&esr, mc.__reserved + at + 8, 8);
            // The class is the syndrome's top six of 32 bits: 0x20 and 0x21 are instruction
            // aborts, 0x24 and 0x25 data aborts, with bit 6 set for a write. 0x92000007 gives
            // class 0x24 and bit 6 clear, so a read.
            const unsigned ec = unsigned(esr >> 26);
            if (ec == 0x20 || ec == 0x21)
                out->access = CRASH_ACCESS_EXEC;
            else if (ec == 0x24 || ec == 0x25)
                out->access = (esr & 0x40) ? CRASH_ACCESS_WRITE : CRASH_ACCESS_READ;
            break;
        }
        at += size;
    }
    static const char *const kNames[] = {
        "pc",  "sp",  "fp",  "lr",  "x0",  "x1",  "x2",  "x3",  "x4",  "x5",  "x6",
        "x7",  "x8",  "x9",  "x10", "x11", "x12", "x13", "x14", "x15", "x16", "x17",
        "x18", "x19", "x20", "x21", "x22", "x23", "x24", "x25", "x26", "x27", "x28"};
    const uint64_t values[4] = {mc.pc, mc.sp, mc.regs[29], mc.regs[30]};
    // Four special registers, then x0 to x28; index 4 reads regs[0] and index 32 reads regs[28].
    for (int i = 0; i < 33; ++i) {
        out->regs[out->count].name = kNames[i];
        out->regs[out->count++].value = i < 4 ? values[i] : mc.regs[i - 4];
    }
#else
    (void)uc;
#endif
}

bool CrashOs_ExecutablePath(char *out, size_t size)
{
    char link[PATH_MAX];
    // readlink adds no terminator, so one byte is held back for it.
    const ssize_t n = readlink("/proc/self/exe", link, sizeof link - 1);
    if (n <= 0) return false;
    link[n] = '\0';
    char resolved[PATH_MAX];
    // Resolving fails if the program's file was moved or deleted while running; the link's own
    // text is used then.
    const char *path = realpath(link, resolved) ? resolved : link;
    if (std::strlen(path) >= size) return false;
    std::strcpy(out, path);
    return true;
}

void CrashOs_LoadSymbols(const char *executable)
{
    // The load address is taken before the file is tried, as it comes from the loader and not from
    // the path.
    MainImage image = {};
    dl_iterate_phdr(FindMain, &image);
    s_bias = image.bias;
    if (!executable || !executable[0]) return;
    const int fd = open(executable, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    void *map = MAP_FAILED;
    if (fstat(fd, &st) == 0 && size_t(st.st_size) >= sizeof(Elf64_Ehdr))
        map = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping stays valid without the descriptor.
    close(fd);
    if (map == MAP_FAILED) return;
    const size_t size = size_t(st.st_size);
    const uint8_t *file = static_cast<const uint8_t *>(map);
    Elf64_Ehdr eh;
    std::memcpy(&eh, file, sizeof eh);
    // Checks that the section table lies inside the file. Comparing e_shoff first keeps the
    // subtraction from wrapping: in a file of 10000 bytes with the table at 9000, the remaining
    // 1000 bytes hold at most 15 headers of 64 bytes.
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shoff > size ||
        eh.e_shnum > (size - eh.e_shoff) / sizeof(Elf64_Shdr))
        return;
    const Elf64_Shdr *sections = reinterpret_cast<const Elf64_Shdr *>(file + eh.e_shoff);
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        const Elf64_Shdr &sym = sections[i];
        // Takes the full symbol table, not the dynamic one; sh_link is the index of the section
        // with its names.
        if (sym.sh_type != SHT_SYMTAB || sym.sh_link >= eh.e_shnum) continue;
        const Elf64_Shdr &str = sections[sym.sh_link];
        // Each offset is checked before its size is subtracted, so huge values can't wrap around
        // and pass.
        if (sym.sh_offset > size || sym.sh_size > size - sym.sh_offset || str.sh_offset > size ||
            str.sh_size > size - str.sh_offset || str.sh_size == 0)
            return;
        s_symbols = reinterpret_cast<const Elf64_Sym *>(file + sym.sh_offset);
        s_symbol_count = sym.sh_size / sizeof(Elf64_Sym);
        s_strings = reinterpret_cast<const char *>(file + str.sh_offset);
        s_strings_size = str.sh_size;
        for (size_t k = 0; k < s_symbol_count; ++k) {
            const Elf64_Sym &s = s_symbols[k];
            const int type = ELF64_ST_TYPE(s.st_info);
            // Keeps named functions and objects that live in a real section; imports and the
            // reserved indexes, such as absolute symbols, drop out. CrashOs_Symbol applies the
            // same test, and the two must stay in step.
            if ((type == STT_FUNC || type == STT_OBJECT) && s.st_shndx != SHN_UNDEF &&
                s.st_shndx < SHN_LORESERVE && s.st_name > 0 && s.st_name < s_strings_size &&
                s_strings[s.st_name])
                ++s_named;
        }
        return;
    }
}

unsigned long CrashOs_SymbolCount(void)
{
    return s_named;
}

// Scans the whole table, as it is not ordered by address. With load address 0x555555554000 a
// symbol value of 0x1139 sits at 0x555555555139, so address 0x555555555150 finds it, 0x17 bytes
// in. st_size is not considered: an address past a function's end still gets its name.
const char *CrashOs_Symbol(uint64_t address, uint64_t *symbol_address)
{
    if (s_named == 0) return nullptr;
    const Elf64_Sym *best = nullptr;
    uint64_t best_at = 0;
    for (size_t k = 0; k < s_symbol_count; ++k) {
        const Elf64_Sym &s = s_symbols[k];
        const int type = ELF64_ST_TYPE(s.st_info);
        if ((type != STT_FUNC && type != STT_OBJECT) || s.st_shndx == SHN_UNDEF ||
            s.st_shndx >= SHN_LORESERVE || s.st_name == 0 || s.st_name >= s_strings_size ||
            !s_strings[s.st_name])
            continue;
        const uint64_t at = s.st_value + s_bias;
        if (at <= address && (!best || at > best_at)) {
            best = &s;
            best_at = at;
        }
    }
    if (!best) return nullptr;
    *symbol_address = best_at;
    return s_strings + best->st_name;
}

void CrashOs_BuildId(char *out, size_t size)
{
    // Remains the answer when no fitting note is found.
    std::snprintf(out, size, "none");
    MainImage image = {};
    dl_iterate_phdr(FindMain, &image);
    for (int i = 0; i < image.count; ++i) {
        const ElfW(Phdr) &ph = image.headers[i];
        if (ph.p_type != PT_NOTE) continue;
        const uint8_t *p = reinterpret_cast<const uint8_t *>(image.bias + ph.p_vaddr);
        const uint8_t *end = p + ph.p_memsz;
        while (p + sizeof(ElfW(Nhdr)) <= end) {
            ElfW(Nhdr) note;
            std::memcpy(&note, p, sizeof note);
            const uint8_t *name = p + sizeof note;
            // Name and description are each padded to four bytes: a size of 5 occupies 8. The
            // padding counts for stepping to the next note, not for the data itself.
            const uint8_t *desc = name + ((note.n_namesz + 3) & ~3u);
            if (desc + note.n_descsz > end) break;
            // The name's length of 4 includes its terminator. Two digits per byte plus a
            // terminator must fit, so a 20-byte id needs at least 41 bytes in `out`.
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
                std::memcmp(name, "GNU", 4) == 0 && note.n_descsz * 2 < size) {
                // Each round writes two digits and a terminator that the next round overwrites.
                for (unsigned k = 0; k < note.n_descsz; ++k)
                    std::snprintf(out + 2 * k, 3, "%02X", desc[k]);
                return;
            }
            p = desc + ((note.n_descsz + 3) & ~3u);
        }
    }
}

size_t CrashOs_DescribeSystem(size_t at)
{
    static char s_text[16384];
    // FieldOf leaves these defaults in place for keys that are missing.
    char name[128] = "Linux", version[128] = "?", build[128] = "?";
    if (ReadSmall("/etc/os-release", s_text, sizeof s_text) > 0) {
        FieldOf(s_text, "NAME", '=', name, sizeof name);
        FieldOf(s_text, "VERSION_ID", '=', version, sizeof version);
        // Distributions without a codename may give a build id instead.
        if (!FieldOf(s_text, "VERSION_CODENAME", '=', build, sizeof build))
            FieldOf(s_text, "BUILD_ID", '=', build, sizeof build);
    }
    struct utsname u;
    const bool named = uname(&u) == 0;
    at = Crash_SystemAppend(at, "%s: %s (%s), kernel %s %s%s\n", name, version, build,
                            named ? u.release : "?", named ? u.machine : "?", "");
    char vendor[128] = "", product[128] = "";
    ReadSmall("/sys/class/dmi/id/sys_vendor", vendor, sizeof vendor);
    ReadSmall("/sys/class/dmi/id/product_name", product, sizeof product);
    // These files end with a newline, which would break the Model line. A file that can't be
    // opened leaves its text empty.
    for (char *text : {vendor, product}) {
        const size_t n = std::strcspn(text, "\n");
        text[n] = '\0';
    }
    if (vendor[0] || product[0])
        at = Crash_SystemAppend(at, "Model: %s%s%s\n", vendor, vendor[0] && product[0] ? " " : "",
                                product);
    else
        at = Crash_SystemAppend(at, "Model: ?\n");
    char cpu[256] = "?";
    // Each processor has its own block in this file and the first match is taken, so cutting a
    // long file does no harm. Without a "model name" line the CPU stays "?".
    if (ReadSmall("/proc/cpuinfo", s_text, sizeof s_text) > 0)
        FieldOf(s_text, "model name", ':', cpu, sizeof cpu);
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    return Crash_SystemAppend(at, "CPU: %s, %lu logical processors\n", cpu,
                              (unsigned long)(processors > 0 ? processors : 0));
}

// The counts are in units of mem_unit bytes. On failure both outputs keep the caller's values.
void CrashOs_ComputerMemory(double *total, double *free)
{
    struct sysinfo info;
    if (sysinfo(&info) != 0) return;
    *total = double(info.totalram) * info.mem_unit;
    *free = double(info.freeram) * info.mem_unit;
}

void CrashOs_GameMemory(double *resident, double *peak, double *footprint)
{
    static char s_status[8192];
    if (ReadSmall("/proc/self/status", s_status, sizeof s_status) <= 0) return;
    // Lines read like "VmRSS: 2048 kB"; atof stops at the blank, giving 2048 * 1024 = 2097152
    // bytes. A missing line counts as 0.
    auto kilobytes = [](const char *key) {
        char value[64];
        return FieldOf(s_status, key, ':', value, sizeof value) ? std::atof(value) * 1024.0 : 0.0;
    };
    *resident = kilobytes("VmRSS");
    *peak = kilobytes("VmHWM");
    // What the game made itself and cannot be dropped: its anonymous pages,
    // in memory or swapped out.
    *footprint = kilobytes("RssAnon") + kilobytes("VmSwap");
}

bool CrashOs_UserLogsBase(char *out, size_t size)
{
    const char *state = std::getenv("XDG_STATE_HOME");
    int n;
    // A relative XDG_STATE_HOME is treated as unset, and the usual folder under HOME is used.
    if (state && state[0] == '/') {
        n = std::snprintf(out, size, "%s/Vantor Qel", state);
    } else {
        const char *home = std::getenv("HOME");
        if (!home || home[0] != '/') return false;
        n = std::snprintf(out, size, "%s/.local/state/Vantor Qel", home);
    }
    // snprintf returns the length it needed, so a path that was cut is rejected.
    return n > 0 && size_t(n) < size;
}

bool CrashOs_SafeRead(uint64_t address, void *out, size_t length)
{
    if (length == 0) return true;
    struct iovec local = {out, length};
    struct iovec remote = {reinterpret_cast<void *>(address), length};
    // The process reads itself through the kernel, so a bad address gives an error or a short
    // count instead of a fault. A short count is a failure.
    const ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    if (n == ssize_t(length)) return true;
    // Sandboxes may forbid the call or a kernel may lack it. Other errors, such as EFAULT, mean
    // the memory itself is unreadable, and a second try would not help.
    if (n < 0 && (errno == EPERM || errno == ENOSYS)) return ReadThroughPipe(address, out, length);
    return false;
}

bool CrashOs_Region(uint64_t address, char protection[4])
{
    // Static, because a megabyte may not fit on the thread's stack. Mappings listed beyond that
    // length are not found.
    static char s_maps[1 << 20];
    if (ReadSmall("/proc/self/maps", s_maps, sizeof s_maps) <= 0) return false;
    for (const char *line = s_maps; *line;) {
        char *end;
        // For "7f0000001000-7f0000003000 r-xp" the first parse stops at the dash and the second at
        // the blank, so end[1] to end[3] are "r-x". The end address is exclusive: 7f0000003000
        // belongs to the next mapping.
        const uint64_t start = std::strtoull(line, &end, 16);
        const uint64_t stop = *end == '-' ? std::strtoull(end + 1, &end, 16) : 0;
        if (address >= start && address < stop && *end == ' ') {
            protection[0] = end[1];
            protection[1] = end[2];
            protection[2] = end[3];
            protection[3] = '\0';
            return true;
        }
        const char *next = std::strchr(line, '\n');
        if (!next) break;
        line = next + 1;
    }
    return false;
}

// Walks the loader's list under its lock, so don't call it while another thread is stopped: that
// thread may hold the lock.
bool CrashOs_FindImage(uint64_t address, CrashImage *out)
{
    ImageSearch search = {address, out, 0, false};
    dl_iterate_phdr(FindContaining, &search);
    return search.found;
}

unsigned CrashOs_AppendLibraries(void)
{
    LibraryList list = {0, 0};
    dl_iterate_phdr(ListLibrary, &list);
    return list.skipped;
}

uint64_t CrashOs_LinkRegister(const CrashMachine &m)
{
#if defined(__x86_64__)
    // A function that has not set up its frame (a leaf, or one stopped at its
    // first instructions) still has its return address on top of the stack.
    // Taken only when it points into code just after a call: a near call (E8
    // and four bytes) or an indirect one (FF /2, 2 to 7 bytes). Runs while the
    // thread is stopped, so it asks nothing that takes the loader's lock.
    uint64_t top;
    // Seven bytes, the longest call considered, with the last one directly before the return
    // address.
    uint8_t before[7];
    char protection[4];
    if (!CrashOs_SafeRead(m.sp, &top, sizeof top) ||
        !CrashOs_SafeRead(top - sizeof before, before, sizeof before) ||
        !CrashOs_Region(top, protection) || protection[2] != 'x')
        return 0;
    // A near call is five bytes long, so its opcode sits at index 7 - 5 = 2.
    if (before[2] == 0xE8) return top;
    for (int length = 2; length <= 7; ++length) {
        const uint8_t *call = before + sizeof before - length;
        // Bits 3 to 5 of the second byte select the operation, and 2 is a near indirect call. FF
        // D0 passes at length 2: 0xD0 >> 3 is 0x1A, and its low three bits are 2.
        if (call[0] == 0xFF && ((call[1] >> 3) & 7) == 2) return top;
    }
    return 0;
#else
    return m.lr;
#endif
}

void CrashOs_InstallSuspend(void)
{
    // SIGRTMIN is looked up at run time, so the number is kept for CrashOs_Suspend.
    s_suspend_signal = SIGRTMIN + 3;
    struct sigaction action = {};
    action.sa_sigaction = SuspendSignal;
    // SA_RESTART lets many interrupted system calls continue as if nothing happened; SA_ONSTACK
    // uses the thread's alternate stack where it has one.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&action.sa_mask);
    // With -1 every CrashOs_Suspend returns false at once and no signal is sent.
    if (sigaction(s_suspend_signal, &action, nullptr) != 0) s_suspend_signal = -1;
}

int CrashOs_ListThreads(uint64_t *ids, int max)
{
    static char s_entries[16384];
    const int fd = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    int count = 0;
    for (;;) {
        // Reads the folder with the bare system call into a static buffer; opendir would allocate,
        // and a crashed thread may hold the heap's lock.
        const long n = syscall(SYS_getdents64, fd, s_entries, sizeof s_entries);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            // struct linux_dirent64: inode, offset, record length, type, name.
            unsigned short length;
            // Inode and offset take 8 bytes each, so the length is at 16; its two bytes and the
            // type byte put the name at 19.
            std::memcpy(&length, s_entries + at + 16, sizeof length);
            const char *name = s_entries + at + 19;
            // The digit test leaves out "." and "..". Threads beyond `max` are dropped.
            if (name[0] >= '0' && name[0] <= '9' && count < max)
                ids[count++] = std::strtoull(name, nullptr, 10);
            at += length;
        }
    }
    close(fd);
    return count;
}

void CrashOs_ThreadName(uint64_t id, char *out, size_t size)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%llu/comm", (unsigned long long)id);
    // A thread that has ended has no such file and gets an empty name.
    if (ReadSmall(path, out, size) < 0) out[0] = '\0';
    out[std::strcspn(out, "\n")] = '\0';
}

// The id must not be the calling thread's, which would wait in the handler for a release only it
// could give. After a true result, call CrashOs_Resume and take no heap or loader lock before it.
bool CrashOs_Suspend(uint64_t id, CrashMachine *out)
{
    if (s_suspend_signal < 0) return false;
    const int ticket = s_suspend.ticket.load() + 1;
    // Target and ticket must be in place before the signal goes out, because the handler reads
    // both as soon as it runs.
    s_suspend.target.store(id);
    s_suspend.ticket.store(ticket);
    if (syscall(SYS_tgkill, getpid(), pid_t(id), s_suspend_signal) != 0) return false;
    // No answer within 100 ms: the thread keeps running and gets no frames.
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (int got; (got = s_suspend.captured.load()) != ticket;) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long waited =
            (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (waited >= 100) {
            // The signal may still be pending. Resuming clears the target and releases the ticket,
            // so a late handler either ignores it or passes straight through.
            CrashOs_Resume(id);
            return false;
        }
        // Waits in slices of 5 ms, so the 100 ms limit is checked even if no wake arrives.
        FutexWait(&s_suspend.captured, got, 5000000);
    }
    *out = s_suspend.machine;
    return true;
}

// The id is not needed, as there is one slot. The target is cleared first, so a signal handled
// after that finds no match; then the ticket is released and the waiting thread woken.
void CrashOs_Resume(uint64_t)
{
    s_suspend.target.store(0);
    s_suspend.released.store(s_suspend.ticket.load());
    FutexWake(&s_suspend.released);
}

void CrashOs_Tell(const char *text, const char *, const char *folder)
{
    const SDL_MessageBoxButtonData button = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1,
                                             "Open crash folder"};
    SDL_MessageBoxData box = {};
    box.flags = SDL_MESSAGEBOX_ERROR;
    box.title = "Vantor Qel";
    box.message = text;
    box.numbuttons = 1;
    box.buttons = &button;
    int chosen = -1;
    // Closing the window without the button leaves an id other than 1, and nothing is opened.
    if (!SDL_ShowMessageBox(&box, &chosen) || chosen != 1) return;
    char *const argv[] = {const_cast<char *>("xdg-open"), const_cast<char *>(folder), nullptr};
    pid_t child;
    if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) != 0) return;
    int status;
    // Collects the finished child and tries again when a signal interrupts the wait.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

#endif
