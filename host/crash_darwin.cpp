// The crash reporter's macOS side: registers from the machine context,
// the program's symbol table through its load commands, threads suspended
// through Mach, memory read with mach_vm_read_overwrite, regions, loaded
// images from dyld, sysctl for the system lines, and the dialog through
// osascript with "open -R" to reveal the report.
#ifdef __APPLE__

#include "host/crash_internal.h"

#include <dlfcn.h>
#include <mach-o/dyld.h>
#include <mach-o/loader.h>
#include <mach-o/nlist.h>
#include <mach/mach.h>
#include <mach/mach_vm.h>
#include <spawn.h>
#include <sys/sysctl.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <sys/ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Answers the reporter's system questions from what the kernel and dyld already hold in memory, so
// the symbol table is used where dyld mapped it. CrashOs_LoadSymbols fills the symbol pointers,
// which the count and lookup functions then only read. Thread work goes through one shared port
// table: CrashOs_ListThreads must run first, because naming, suspending and resuming find a
// thread's Mach port there by id. Fault contexts and suspended threads both end up in a
// CrashMachine, though a suspended thread fills only its pc, sp, fp and, on ARM, lr.
extern char **environ;

namespace
{

// Points into the loaded __LINKEDIT segment, as s_strings does; nothing is copied, so nothing is
// freed. Both stay null when loading gives up.
const struct nlist_64 *s_symbols;
uint32_t s_symbol_count;
const char *s_strings;
uint32_t s_strings_size;
// Defined symbols that are not external. At zero CrashOs_Symbol gives no names, even if exported
// symbols remain in the table.
unsigned long s_locals;
// Load address minus link address. It must be added to every address taken from the image's
// tables: 0x100003F00 with a slide of 0x4000 runs at 0x100007F00.
intptr_t s_slide;

// Thread ports of the last listing, by position.
mach_port_t s_ports[CRASH_THREADS * 4];
// Same index as s_ports. Entries from s_port_count on are left over from an earlier listing and
// must not be used.
uint64_t s_port_ids[CRASH_THREADS * 4];
int s_port_count;

// Drops debugger entries and symbols without a section, such as imports. The offset check comes
// before the name is touched, so a bad n_strx never reads outside the string table; offset 0 means
// no name.
bool Defined(const struct nlist_64 &s)
{
    return (s.n_type & N_STAB) == 0 && (s.n_type & N_TYPE) == N_SECT && s.n_un.n_strx > 0 &&
           s.n_un.n_strx < s_strings_size && s_strings[s.n_un.n_strx];
}

// A value too long for `out` makes sysctlbyname fail, so it becomes "?" instead of a cut text. The
// last byte is cleared in case the kernel's value has no terminator.
void Sysctl(const char *name, char *out, size_t size)
{
    size_t length = size;
    if (sysctlbyname(name, out, &length, nullptr, 0) != 0 || length == 0)
        std::snprintf(out, size, "?");
    else
        out[size - 1] = '\0';
}

// Returns 0 for an unknown name, which callers can't tell from a real zero.
uint64_t SysctlNumber(const char *name)
{
    uint64_t value = 0;
    size_t length = sizeof value;
    if (sysctlbyname(name, &value, &length, nullptr, 0) != 0) return 0;
    // Some values are 32-bit and others 64-bit; the length written back tells which. A short one
    // fills just the first four bytes, which are widened without a sign.
    if (length == 4) {
        uint32_t small;
        std::memcpy(&small, &value, 4);
        return small;
    }
    return value;
}

// Segment addresses are link-time ones, so the slide is added before comparing. A segment at
// 0x100000000 of size 0x8000 with slide 0x4000 covers 0x100004000 up to, but not including,
// 0x10000C000.
bool ImageContains(const struct mach_header_64 *header, intptr_t slide, uint64_t address)
{
    const uint8_t *command = reinterpret_cast<const uint8_t *>(header + 1);
    for (uint32_t i = 0; i < header->ncmds; ++i) {
        const struct load_command *lc = reinterpret_cast<const struct load_command *>(command);
        if (lc->cmd == LC_SEGMENT_64) {
            const struct segment_command_64 *seg =
                reinterpret_cast<const struct segment_command_64 *>(lc);
            const uint64_t start = seg->vmaddr + uint64_t(slide);
            // The program's __PAGEZERO is a huge reserved range with nothing in it. Counting it
            // would attribute small bad pointers to the program.
            if (std::strcmp(seg->segname, SEG_PAGEZERO) != 0 && address >= start &&
                address < start + seg->vmsize)
                return true;
        }
        // Load commands differ in length, so only cmdsize leads to the next one.
        command += lc->cmdsize;
    }
    return false;
}

// Waits for the child and returns its exit code, or -1 when it could not start or was ended by a
// signal. No shell is involved, so arguments need no quoting.
int Spawn(const char *program, char *const argv[])
{
    pid_t child;
    if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    // Without the retry an interrupted wait would leave status at 0, which reads as success.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// The same system-wide number that thread_info reports, so it can be compared with the ids from
// CrashOs_ListThreads.
uint64_t CrashOs_ThreadId(void)
{
    uint64_t id = 0;
    pthread_threadid_np(nullptr, &id);
    return id;
}

void CrashOs_ReadContext(const void *context, CrashMachine *out)
{
    *out = CrashMachine{};
    // The cleared record then stands: no registers, and CRASH_ACCESS_AT, the enum's zero value.
    if (!context) return;
    const ucontext_t *uc = static_cast<const ucontext_t *>(context);
#if defined(__arm64__) || defined(__aarch64__)
    const auto &ss = uc->uc_mcontext->__ss;
    const uint64_t esr = uc->uc_mcontext->__es.__esr;
    // The accessors work whether the SDK declares these fields as plain integers or as opaque,
    // signed pointers.
    out->pc = __darwin_arm_thread_state64_get_pc(ss);
    out->sp = __darwin_arm_thread_state64_get_sp(ss);
    out->fp = __darwin_arm_thread_state64_get_fp(ss);
    out->lr = __darwin_arm_thread_state64_get_lr(ss);
    // The exception class is the top six bits of the 32-bit syndrome: 0x20 and 0x21 are
    // instruction aborts, 0x24 and 0x25 data aborts, where bit 6 marks a write. For example
    // 0x92000046 gives class 0x24 with bit 6 set, so a write.
    const unsigned ec = unsigned(esr >> 26);
    if (ec == 0x20 || ec == 0x21)
        out->access = CRASH_ACCESS_EXEC;
    else if (ec == 0x24 || ec == 0x25)
        out->access = (esr & 0x40) ? CRASH_ACCESS_WRITE : CRASH_ACCESS_READ;
    static const char *const kNames[] = {
        "pc",  "sp",  "fp",  "lr",  "x0",  "x1",  "x2",  "x3",  "x4",  "x5",  "x6",
        "x7",  "x8",  "x9",  "x10", "x11", "x12", "x13", "x14", "x15", "x16", "x17",
        "x18", "x19", "x20", "x21", "x22", "x23", "x24", "x25", "x26", "x27", "x28"};
    const uint64_t first[4] = {out->pc, out->sp, out->fp, out->lr};
    // Four special registers and x0 to x28 make 33, within CRASH_REGISTERS. Index 4 reads x0 and
    // index 32 reads x28, so kNames must keep this order.
    for (int i = 0; i < 33; ++i) {
        out->regs[out->count].name = kNames[i];
        out->regs[out->count++].value = i < 4 ? first[i] : ss.__x[i - 4];
    }
#else
    const auto &ss = uc->uc_mcontext->__ss;
    out->pc = ss.__rip;
    out->sp = ss.__rsp;
    out->fp = ss.__rbp;
    // Trap 14 is the page fault, the one whose error code describes an access. The fetch bit is
    // tested first: 0x14 is an execute, 0x6 a write, 0x4 a read. Other traps keep CRASH_ACCESS_AT.
    if (uc->uc_mcontext->__es.__trapno == 14) {
        const uint64_t code = uc->uc_mcontext->__es.__err;
        out->access = (code & 0x10)  ? CRASH_ACCESS_EXEC
                      : (code & 0x2) ? CRASH_ACCESS_WRITE
                                     : CRASH_ACCESS_READ;
    }
    const struct {
        const char *name;
        uint64_t value;
    } order[] = {{"rip", ss.__rip}, {"rsp", ss.__rsp}, {"rbp", ss.__rbp}, {"rax", ss.__rax},
                 {"rbx", ss.__rbx}, {"rcx", ss.__rcx}, {"rdx", ss.__rdx}, {"rsi", ss.__rsi},
                 {"rdi", ss.__rdi}, {"r8", ss.__r8},   {"r9", ss.__r9},   {"r10", ss.__r10},
                 {"r11", ss.__r11}, {"r12", ss.__r12}, {"r13", ss.__r13}, {"r14", ss.__r14},
                 {"r15", ss.__r15}};
    for (const auto &r : order) {
        out->regs[out->count].name = r.name;
        out->regs[out->count++].value = r.value;
    }
#endif
}

// dyld may report a path with symbolic links or relative parts, so it is resolved; if that fails
// the raw path is used. A path that would not fit with its terminator returns false and leaves
// `out` alone.
bool CrashOs_ExecutablePath(char *out, size_t size)
{
    char path[PATH_MAX];
    uint32_t length = sizeof path;
    if (_NSGetExecutablePath(path, &length) != 0) return false;
    char resolved[PATH_MAX];
    const char *chosen = realpath(path, resolved) ? resolved : path;
    if (std::strlen(chosen) >= size) return false;
    std::strcpy(out, chosen);
    return true;
}

// The path argument is not needed, because image 0 is the running program and is already mapped.
// One pass over the load commands finds the two that locate the table.
void CrashOs_LoadSymbols(const char *)
{
    const struct mach_header_64 *header =
        reinterpret_cast<const struct mach_header_64 *>(_dyld_get_image_header(0));
    if (!header || header->magic != MH_MAGIC_64) return;
    s_slide = _dyld_get_image_vmaddr_slide(0);
    const struct segment_command_64 *linkedit = nullptr;
    const struct symtab_command *symtab = nullptr;
    const uint8_t *command = reinterpret_cast<const uint8_t *>(header + 1);
    for (uint32_t i = 0; i < header->ncmds; ++i) {
        const struct load_command *lc = reinterpret_cast<const struct load_command *>(command);
        if (lc->cmd == LC_SEGMENT_64 &&
            std::strcmp(reinterpret_cast<const struct segment_command_64 *>(lc)->segname,
                        SEG_LINKEDIT) == 0)
            linkedit = reinterpret_cast<const struct segment_command_64 *>(lc);
        else if (lc->cmd == LC_SYMTAB)
            symtab = reinterpret_cast<const struct symtab_command *>(lc);
        command += lc->cmdsize;
    }
    if (!linkedit || !symtab) return;
    // symoff and stroff are file offsets, so this is the address file offset 0 would have if
    // __LINKEDIT were extended down to it. With vmaddr 0x100010000, slide 0x4000 and fileoff
    // 0xC000 the base is 0x100008000; symoff 0xC100 then lands 0x100 into the loaded segment.
    const uint64_t base = linkedit->vmaddr + uint64_t(s_slide) - linkedit->fileoff;
    s_symbols = reinterpret_cast<const struct nlist_64 *>(base + symtab->symoff);
    s_symbol_count = symtab->nsyms;
    s_strings = reinterpret_cast<const char *>(base + symtab->stroff);
    s_strings_size = symtab->strsize;
    for (uint32_t i = 0; i < s_symbol_count; ++i)
        if (Defined(s_symbols[i]) && (s_symbols[i].n_type & N_EXT) == 0) ++s_locals;
}

unsigned long CrashOs_SymbolCount(void)
{
    return s_locals;
}

// Scans the whole table, since it is not ordered by address. With symbols at 0x1000 and 0x1400,
// address 0x1450 yields the second. Symbol ends are not considered, so an address past the program
// still gets the last symbol; check with CrashOs_FindImage that it belongs to the program.
const char *CrashOs_Symbol(uint64_t address, uint64_t *symbol_address)
{
    if (s_locals == 0) return nullptr;
    const struct nlist_64 *best = nullptr;
    uint64_t best_at = 0;
    for (uint32_t i = 0; i < s_symbol_count; ++i) {
        const struct nlist_64 &s = s_symbols[i];
        if (!Defined(s)) continue;
        const uint64_t at = s.n_value + uint64_t(s_slide);
        if (at <= address && (!best || at > best_at)) {
            best = &s;
            best_at = at;
        }
    }
    if (!best) return nullptr;
    *symbol_address = best_at;
    const char *name = s_strings + best->n_un.n_strx;
    // C-level names carry one extra underscore on this platform: "_main" becomes "main", and
    // "__ZN" becomes the "_ZN" that demanglers expect.
    return name[0] == '_' ? name + 1 : name;
}

void CrashOs_BuildId(char *out, size_t size)
{
    // Stays as the answer when no LC_UUID command is found. A full UUID needs 37 bytes with its
    // terminator.
    std::snprintf(out, size, "none");
    const struct mach_header_64 *header =
        reinterpret_cast<const struct mach_header_64 *>(_dyld_get_image_header(0));
    if (!header) return;
    const uint8_t *command = reinterpret_cast<const uint8_t *>(header + 1);
    for (uint32_t i = 0; i < header->ncmds; ++i) {
        const struct load_command *lc = reinterpret_cast<const struct load_command *>(command);
        if (lc->cmd == LC_UUID) {
            const uint8_t *u = reinterpret_cast<const struct uuid_command *>(lc)->uuid;
            std::snprintf(out, size,
                          "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                          u[0], u[1], u[2], u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11],
                          u[12], u[13], u[14], u[15]);
            return;
        }
        command += lc->cmdsize;
    }
}

size_t CrashOs_DescribeSystem(size_t at)
{
    char product[64], build[64], model[128], cpu[256];
    Sysctl("kern.osproductversion", product, sizeof product);
    Sysctl("kern.osversion", build, sizeof build);
    Sysctl("hw.model", model, sizeof model);
    Sysctl("machdep.cpu.brand_string", cpu, sizeof cpu);
    struct utsname u;
    const bool named = uname(&u) == 0;
    // sysctl.proc_translated is 1 for an Intel program running under translation. Where the name
    // does not exist SysctlNumber gives 0, which reads as native.
    at = Crash_SystemAppend(at, "%s: %s (%s), kernel %s %s%s\n", "macOS", product, build,
                            named ? u.release : "?", named ? u.machine : "?",
                            SysctlNumber("sysctl.proc_translated") == 1 ? ", running under Rosetta"
                                                                        : "");
    at = Crash_SystemAppend(at, "Model: %s\n", model);
    return Crash_SystemAppend(at, "CPU: %s, %lu logical processors\n", cpu,
                              (unsigned long)SysctlNumber("hw.logicalcpu"));
}

// `free` is written only if the statistics call succeeds, so callers must initialise it. It is
// counted in pages: 1000 free pages of 16384 bytes are 16384000 bytes.
void CrashOs_ComputerMemory(double *total, double *free)
{
    *total = double(SysctlNumber("hw.memsize"));
    vm_statistics64_data_t stats;
    mach_msg_type_number_t count = HOST_VM_INFO64_COUNT;
    if (host_statistics64(mach_host_self(), HOST_VM_INFO64, reinterpret_cast<host_info64_t>(&stats),
                          &count) == KERN_SUCCESS)
        *free = double(stats.free_count) * double(vm_page_size);
}

// On failure all three outputs keep the caller's values. The footprint also counts compressed
// memory, so it can exceed the resident size.
void CrashOs_GameMemory(double *resident, double *peak, double *footprint)
{
    task_vm_info_data_t info;
    mach_msg_type_number_t count = TASK_VM_INFO_COUNT;
    if (task_info(mach_task_self(), TASK_VM_INFO, reinterpret_cast<task_info_t>(&info), &count) !=
        KERN_SUCCESS)
        return;
    *resident = double(info.resident_size);
    *peak = double(info.resident_size_peak);
    *footprint = double(info.phys_footprint);
}

bool CrashOs_UserLogsBase(char *out, size_t size)
{
    const char *home = std::getenv("HOME");
    // A relative HOME would make the logs folder depend on the current directory.
    if (!home || home[0] != '/') return false;
    const int n = std::snprintf(out, size, "%s/Library/Logs/Vantor Qel", home);
    return n > 0 && size_t(n) < size;
}

// The kernel does the copying, so an unmapped address comes back as an error code. Less than
// `length` bytes counts as failure.
bool CrashOs_SafeRead(uint64_t address, void *out, size_t length)
{
    mach_vm_size_t got = 0;
    return mach_vm_read_overwrite(mach_task_self(), address, length,
                                  mach_vm_address_t(uintptr_t(out)), &got) == KERN_SUCCESS &&
           got == length;
}

bool CrashOs_Region(uint64_t address, char protection[4])
{
    mach_vm_address_t start = address;
    mach_vm_size_t size = 0;
    vm_region_basic_info_data_64_t info;
    mach_msg_type_number_t count = VM_REGION_BASIC_INFO_COUNT_64;
    mach_port_t object = MACH_PORT_NULL;
    // mach_vm_region moves on to the next region when the address lies in a gap. Asking for 0x5000
    // may return a region at 0x8000, hence the check that start is not above the address.
    if (mach_vm_region(mach_task_self(), &start, &size, VM_REGION_BASIC_INFO_64,
                       reinterpret_cast<vm_region_info_t>(&info), &count,
                       &object) != KERN_SUCCESS ||
        start > address)
        return false;
    protection[0] = (info.protection & VM_PROT_READ) ? 'r' : '-';
    protection[1] = (info.protection & VM_PROT_WRITE) ? 'w' : '-';
    protection[2] = (info.protection & VM_PROT_EXECUTE) ? 'x' : '-';
    protection[3] = '\0';
    return true;
}

// Image 0 gets the resolved path from the shared state instead of dyld's name. The path is
// borrowed, not copied.
bool CrashOs_FindImage(uint64_t address, CrashImage *out)
{
    const uint32_t count = _dyld_image_count();
    for (uint32_t i = 0; i < count; ++i) {
        const struct mach_header_64 *header =
            reinterpret_cast<const struct mach_header_64 *>(_dyld_get_image_header(i));
        if (!header || !ImageContains(header, _dyld_get_image_vmaddr_slide(i), address)) continue;
        out->base = uint64_t(uintptr_t(header));
        out->path = i == 0 ? crash.executable : _dyld_get_image_name(i);
        out->executable = i == 0;
        return true;
    }
    return false;
}

unsigned CrashOs_AppendLibraries(void)
{
    unsigned skipped = 0;
    const uint32_t count = _dyld_image_count();
    for (uint32_t i = 0; i < count; ++i) {
        const char *path = _dyld_get_image_name(i);
        // An image without a name is counted as skipped too.
        if (!path || std::strncmp(path, "/System/", 8) == 0 ||
            std::strncmp(path, "/usr/lib/", 9) == 0) {
            ++skipped;
            continue;
        }
        Crash_Append("  0x%016llX  %s\n", (unsigned long long)uintptr_t(_dyld_get_image_header(i)),
                     path);
    }
    return skipped;
}

uint64_t CrashOs_LinkRegister(const CrashMachine &m)
{
    return m.lr;
}

// Mach can stop a thread from outside, so no signal handler has to be in place.
void CrashOs_InstallSuspend(void) {}

int CrashOs_ListThreads(uint64_t *ids, int max)
{
    thread_act_array_t threads = nullptr;
    mach_msg_type_number_t count = 0;
    // Reset before the call, so a failed listing leaves no old ports to be found by id.
    s_port_count = 0;
    if (task_threads(mach_task_self(), &threads, &count) != KERN_SUCCESS) return 0;
    for (mach_msg_type_number_t i = 0; i < count; ++i) {
        thread_identifier_info_data_t info;
        mach_msg_type_number_t size = THREAD_IDENTIFIER_INFO_COUNT;
        // Bounded by both the caller's array and the port table. A thread that ended since the
        // listing fails thread_info and is left out.
        if (s_port_count < max && s_port_count < int(sizeof s_ports / sizeof s_ports[0]) &&
            thread_info(threads[i], THREAD_IDENTIFIER_INFO, reinterpret_cast<thread_info_t>(&info),
                        &size) == KERN_SUCCESS) {
            s_ports[s_port_count] = threads[i];
            s_port_ids[s_port_count] = info.thread_id;
            ids[s_port_count++] = info.thread_id;
        }
    }
    return s_port_count;
}

void CrashOs_ThreadName(uint64_t id, char *out, size_t size)
{
    // An unknown id or a failed query leaves the name empty.
    out[0] = '\0';
    for (int i = 0; i < s_port_count; ++i) {
        if (s_port_ids[i] != id) continue;
        thread_extended_info_data_t info;
        mach_msg_type_number_t count = THREAD_EXTENDED_INFO_COUNT;
        if (thread_info(s_ports[i], THREAD_EXTENDED_INFO, reinterpret_cast<thread_info_t>(&info),
                        &count) == KERN_SUCCESS)
            std::snprintf(out, size, "%s", info.pth_name);
    }
}

// Each true result needs a CrashOs_Resume. The listing includes the calling thread, which must not
// be passed here or it stops itself. The stopped thread may hold the heap's or the loader's lock,
// so take neither before resuming it.
bool CrashOs_Suspend(uint64_t id, CrashMachine *out)
{
    for (int i = 0; i < s_port_count; ++i) {
        if (s_port_ids[i] != id) continue;
        if (thread_suspend(s_ports[i]) != KERN_SUCCESS) return false;
        *out = CrashMachine{};
#if defined(__arm64__) || defined(__aarch64__)
        arm_thread_state64_t state;
        mach_msg_type_number_t count = ARM_THREAD_STATE64_COUNT;
        // The thread is already stopped here; returning false would tell the caller there is
        // nothing to resume.
        if (thread_get_state(s_ports[i], ARM_THREAD_STATE64,
                             reinterpret_cast<thread_state_t>(&state), &count) != KERN_SUCCESS)
            return true; // suspended, but without registers: no frames
        out->pc = __darwin_arm_thread_state64_get_pc(state);
        out->fp = __darwin_arm_thread_state64_get_fp(state);
        out->lr = __darwin_arm_thread_state64_get_lr(state);
        out->sp = __darwin_arm_thread_state64_get_sp(state);
#else
        x86_thread_state64_t state;
        mach_msg_type_number_t count = x86_THREAD_STATE64_COUNT;
        if (thread_get_state(s_ports[i], x86_THREAD_STATE64,
                             reinterpret_cast<thread_state_t>(&state), &count) != KERN_SUCCESS)
            return true;
        out->pc = state.__rip;
        out->fp = state.__rbp;
        out->sp = state.__rsp;
#endif
        return true;
    }
    return false;
}

// Mach counts suspensions, so one resume undoes exactly one successful suspend.
void CrashOs_Resume(uint64_t id)
{
    for (int i = 0; i < s_port_count; ++i)
        if (s_port_ids[i] == id) thread_resume(s_ports[i]);
}

// Blocks until the dialog closes. The text reaches the script as an argument and is not pasted
// into its source, so quotes in it can't break the script.
void CrashOs_Tell(const char *text, const char *report_path, const char *)
{
    char *const dialog[] = {
        const_cast<char *>("osascript"),
        const_cast<char *>("-e"),
        const_cast<char *>("on run argv"),
        const_cast<char *>("-e"),
        const_cast<char *>("display dialog (item 1 of argv) with title \"Vantor Qel\" buttons "
                           "{\"Open crash folder\"} default button 1 with icon stop"),
        const_cast<char *>("-e"),
        const_cast<char *>("end run"),
        const_cast<char *>(text),
        nullptr};
    // There is a single button, so exit code 0 means it was pressed; if osascript could not show
    // the dialog, nothing is opened.
    if (Spawn("osascript", dialog) != 0) return;
    char *const reveal[] = {const_cast<char *>("open"), const_cast<char *>("-R"),
                            const_cast<char *>(report_path), nullptr};
    Spawn("open", reveal);
}

#endif
