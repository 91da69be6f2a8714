// What a crash report says: the fault, registers, memory, every thread's
// stack, the host's and the mods' sections, the computer and the loaded
// libraries. Runs on the reporter thread while the crashed thread waits in
// its signal handler; everything it needs is allocated statically.
#include "host/crash_internal.h"
#include "host/host_version.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace
{

// Builds the whole report as text in one fixed buffer, which Crash_Text and Crash_TextLength then
// hand out. Crash_BuildText clears the buffer, turns the signal context into registers, collects
// the stacks into crash_threads and then appends section after section through Crash_Append.
// Crash_DescribeSystem fills crash.system separately, and the report copies that text in, so it
// has to run first. The buffers are shared and have no lock here, so only one report can be built
// at a time.
char crash_text[CRASH_TEXT_BYTES];
// Length without the terminator. It never passes CRASH_TEXT_BYTES - 1, so there is room for the
// closing zero.
size_t s_text_length;
// Slot 0 is the crashed thread, so it comes first in the report and cannot be crowded out by the
// others.
CrashThread crash_threads[CRASH_THREADS];
int s_thread_count;
// Scratch space for the host, mods and save data sections in turn; each one must be appended
// before the next is filled.
char s_section[CRASH_SECTION_BYTES];

// "/a/b/c" gives "c", a name without a slash comes back unchanged, and null stays null.
const char *BaseName(const char *path)
{
    const char *slash = path ? std::strrchr(path, '/') : nullptr;
    return slash ? slash + 1 : path;
}

// The nearest exported symbol at or below `address` in a library.
const char *NearestExport(uint64_t address, uint64_t *symbol_address)
{
    Dl_info info;
    // dladdr can find the library and still have no symbol for the address, so the name and its
    // address are checked as well.
    if (!dladdr(reinterpret_cast<void *>(address), &info) || !info.dli_sname || !info.dli_saddr)
        return nullptr;
    *symbol_address = uint64_t(uintptr_t(info.dli_saddr));
    return *symbol_address <= address ? info.dli_sname : nullptr;
}

const char *SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGTRAP:
        return "SIGTRAP";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

bool IsMemoryFault(int signal)
{
    return signal == SIGSEGV || signal == SIGBUS;
}

const char *Description(int signal, const siginfo_t *info, const CrashMachine *m)
{
    switch (signal) {
    case SIGILL:
        return "illegal instruction";
    case SIGTRAP:
        return "breakpoint";
    case SIGABRT:
        return "the game stopped itself (abort; see the last log lines)";
    case SIGFPE:
        // Without signal information the code counts as 0 and falls to the general wording.
        switch (info ? info->si_code : 0) {
        case FPE_INTDIV:
            return "integer divide by zero";
        case FPE_INTOVF:
            return "integer overflow";
        case FPE_FLTDIV:
            return "floating-point divide by zero";
        default:
            return "invalid arithmetic";
        }
    default:
        break;
    }
    const uint64_t fault = uint64_t(uintptr_t(info ? info->si_addr : nullptr));
    const uint64_t sp = m ? m->sp : 0;
    // A fault within 64 KiB of the stack pointer, on either side, is taken for a stack overflow:
    // with sp at 0x16F600010 and a fault at 0x16F5FFFF0 the distance is 32 bytes. The larger value
    // comes first in the subtraction because both are unsigned. Addresses up to 0xFFFF are left
    // out so that a null pointer is not reported this way.
    if (sp != 0 && fault > 0xFFFF && (fault > sp ? fault - sp : sp - fault) <= 65536)
        return "stack overflow (runaway recursion or a huge local array)";
    return "access violation (bad memory access)";
}

const char *AccessWord(int access)
{
    switch (access) {
    case CRASH_ACCESS_EXEC:
        return "running code at";
    case CRASH_ACCESS_WRITE:
        return "writing";
    case CRASH_ACCESS_READ:
        return "reading";
    default:
        return "at";
    }
}

// Appends a location after `prefix`, or takes the prefix back out when no
// image holds the address.
void AppendLocationAfter(const char *prefix, uint64_t address)
{
    // The old length is remembered because the prefix must be written before it is known whether a
    // location follows. Crash_AppendAddress adds nothing when it returns 0, so going back to this
    // length removes just the prefix.
    const size_t before = s_text_length;
    Crash_Append("%s", prefix);
    if (!Crash_AppendAddress(address)) {
        s_text_length = before;
        crash_text[before] = '\0';
    }
}

void AppendLocationOrAddress(uint64_t address)
{
    if (!Crash_AppendAddress(address))
        Crash_Append("0x%llX (not in any module)", (unsigned long long)address);
}

void GatherThreads(const CrashMachine *fault, uint64_t crashed_thread)
{
    CrashThread &first = crash_threads[0];
    first = CrashThread{};
    first.id = crashed_thread;
    std::snprintf(first.name, sizeof first.name, "%s",
                  crashed_thread == crash.game_thread ? "game" : "faulting thread");
    first.crashed = 1;
    // The walk starts from the registers saved at the fault; the thread's present ones belong to
    // its signal handler. Without a context there are no frames, and AppendStacks says that the
    // stack could not be read.
    first.frames =
        fault ? Crash_Walk(fault->pc, fault->fp, CrashOs_LinkRegister(*fault), first.pcs) : 0;
    s_thread_count = 1;

    static uint64_t s_ids[CRASH_THREADS * 4];
    const int count = CrashOs_ListThreads(s_ids, int(sizeof s_ids / sizeof s_ids[0]));
    const uint64_t self = CrashOs_ThreadId();
    for (int i = 0; i < count && s_thread_count < CRASH_THREADS; ++i) {
        // The thread running this code must not suspend itself, and the crashed one already has
        // slot 0.
        if (s_ids[i] == self || s_ids[i] == crashed_thread) continue;
        CrashThread &t = crash_threads[s_thread_count++];
        t = CrashThread{};
        t.id = s_ids[i];
        CrashOs_ThreadName(t.id, t.name, sizeof t.name);
        CrashMachine m;
        // The thread stays suspended during the walk, as its stack would otherwise change under
        // the reader. If it cannot be suspended, its entry stays with no frames and there is
        // nothing to resume.
        if (!CrashOs_Suspend(t.id, &m)) continue;
        if (m.pc != 0) t.frames = Crash_Walk(m.pc, m.fp, CrashOs_LinkRegister(m), t.pcs);
        CrashOs_Resume(t.id);
    }
}

void AppendMemoryLine(uint64_t fault)
{
    Crash_Append("Memory at the bad address: ");
    char protection[4];
    // An access through a null pointer lands at the offset of the field, such as 0x18, so the
    // whole range below 0x10000 counts as near null.
    if (fault < 0x10000) {
        Crash_Append("nothing there (near address 0: a null pointer)");
    } else if (!CrashOs_Region(fault, protection)) {
        Crash_Append("nothing there (free memory)");
    } else {
        Crash_Append("in use, %c%c%c", protection[0], protection[1], protection[2]);
        AppendLocationAfter(", inside ", fault);
    }
    Crash_Append("\n");
}

void AppendRegisters(const CrashMachine &m)
{
    Crash_Append("\nRegisters (with what they point to):\n");
    for (int i = 0; i < m.count; ++i) {
        const uint64_t value = m.regs[i].value;
        Crash_Append("  %-3s %016llX", m.regs[i].name, (unsigned long long)value);
        // Values up to 0xFFFF are taken for plain numbers and not looked up. The line shows the
        // raw register, while the lookup uses the stripped value.
        if (Crash_Strip(value) > 0xFFFF) AppendLocationAfter("  ", Crash_Strip(value));
        Crash_Append("\n");
    }
    Crash_Append("\n");
    // Rows are 16 bytes, so starting 32 bytes early puts the crash on the third row: for pc 0x1000
    // the rows start at 0xFE0, 0xFF0, 0x1000 and 0x1010.
    Crash_AppendBytes("Code before and at the crash (the crash is at the start of the third row)",
                      m.pc - 32, 64);
    Crash_AppendBytes("Top of the stack", m.sp, 256);
}

void AppendStacks(void)
{
    Crash_Append("\n== Call stacks (newest call first) ==\n");
    for (int i = 0; i < s_thread_count; ++i) {
        const CrashThread &t = crash_threads[i];
        const bool named = t.name[0] != '\0';
        // Parts that do not apply are passed as empty strings. A full line reads: Thread 259
        // "game" (game thread) - CRASHED HERE:
        Crash_Append("\nThread %ld%s%s%s%s%s:\n", long(t.id), named ? " \"" : "", t.name,
                     named ? "\"" : "", t.id == crash.game_thread ? " (game thread)" : "",
                     t.crashed ? " - CRASHED HERE" : "");
        for (int f = 0; f < t.frames; ++f) {
            Crash_Append("  %2d  ", f);
            AppendLocationOrAddress(t.pcs[f]);
            Crash_Append("\n");
        }
        if (t.frames == 0) Crash_Append("  (stack could not be read)\n");
    }
}

// The section is emptied first, so a fill function that writes nothing adds nothing to the report.
void AppendSectionOf(int (*fill)(void))
{
    s_section[0] = '\0';
    fill();
    Crash_AppendSection(s_section);
}

// Passes the flag to FillMods, as fill functions take no arguments; Crash_BuildText sets it just
// before the call.
int s_game_thread_crashed;
int FillHost(void)
{
    return crash.host ? crash.host(s_section, sizeof s_section) : 0;
}
// Does not check crash.mods, so it may be called only when that is set; Crash_BuildText tests it
// because the heading depends on it too.
int FillMods(void)
{
    return crash.mods(s_section, sizeof s_section, s_game_thread_crashed);
}
int FillSaveData(void)
{
    return crash.save_data ? crash.save_data(s_section, sizeof s_section) : 0;
}

} // namespace

// Returns the length the text would have had uncut, while *position moves only over what fitted.
// With capacity 16, position 10 and a text of 9, the room is 6, so 5 characters are kept,
// *position becomes 15 and the result is 9.
int Host_CrashAppend(char *buffer, size_t capacity, size_t *position, const char *format, ...)
{
    if (!buffer || !position || *position >= capacity) return 0;
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(buffer + *position, capacity - *position, format, ap);
    va_end(ap);
    if (n < 0) {
        buffer[*position] = '\0';
        return n;
    }
    const size_t room = capacity - *position;
    *position += size_t(n) < room ? size_t(n) : room - 1;
    return n;
}

// Returns the position for the next call, so calls can be chained. Once the text is full it
// returns the same position and adds nothing more.
size_t Crash_SystemAppend(size_t position, const char *format, ...)
{
    if (position >= CRASH_SYSTEM_MAX - 1) return position;
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(crash.system + position, CRASH_SYSTEM_MAX - position, format, ap);
    va_end(ap);
    if (n < 0) return position;
    const size_t end = position + size_t(n);
    return end < CRASH_SYSTEM_MAX - 1 ? end : CRASH_SYSTEM_MAX - 1;
}

void Crash_DescribeSystem(void)
{
    size_t at = CrashOs_DescribeSystem(0);
    double total = 0, free = 0;
    CrashOs_ComputerMemory(&total, &free);
    at = Crash_SystemAppend(at, "Memory: %.1f GB, %.1f GB free at start\n", total / 1073741824.0,
                            free / 1073741824.0);
    struct stat st;
    // The size is 0 when the path is unknown or the file cannot be examined.
    const unsigned long long size =
        crash.executable[0] && stat(crash.executable, &st) == 0 ? st.st_size : 0;
    char build[80];
    CrashOs_BuildId(build, sizeof build);
    at = Crash_SystemAppend(at, "Executable: %s, version %s, %llu bytes, build id %s\n",
                            crash.executable[0] ? BaseName(crash.executable) : "?",
                            HOST_VERSION_TEXT, size, build);
    const unsigned long symbols = CrashOs_SymbolCount();
    if (symbols > 0)
        Crash_SystemAppend(at, "Function names: in the executable (%lu symbols)\n", symbols);
    else
        Crash_SystemAppend(at, "Function names: NONE, this build was stripped; crash reports "
                               "only have addresses and need this exact build to be read\n");
}

// Text that does not fit is cut and later calls do nothing, so a report that is too long loses its
// end and keeps its beginning.
void Crash_Append(const char *format, ...)
{
    if (s_text_length >= CRASH_TEXT_BYTES - 1) return;
    va_list ap;
    va_start(ap, format);
    const int n =
        std::vsnprintf(crash_text + s_text_length, CRASH_TEXT_BYTES - s_text_length, format, ap);
    va_end(ap);
    if (n < 0) {
        crash_text[s_text_length] = '\0';
        return;
    }
    const size_t end = s_text_length + size_t(n);
    s_text_length = end < CRASH_TEXT_BYTES - 1 ? end : CRASH_TEXT_BYTES - 1;
}

// Copies the text as it is instead of using it as a format, so percent signs in a section do no
// harm. Carriage returns are dropped, which turns CRLF line ends into LF.
void Crash_AppendSection(const char *text)
{
    for (const char *p = text; *p && s_text_length < CRASH_TEXT_BYTES - 1; ++p)
        if (*p != '\r') crash_text[s_text_length++] = *p;
    crash_text[s_text_length] = '\0';
}

const char *Crash_Text(void)
{
    return crash_text;
}

size_t Crash_TextLength(void)
{
    return s_text_length;
}

void Crash_ClearText(void)
{
    s_text_length = 0;
    crash_text[0] = '\0';
}

// Returns 1 once an image holds the address, even if no name is found, and 0 with nothing written
// otherwise. Callers rely on this to choose another wording.
int Crash_AppendAddress(uint64_t address)
{
    CrashImage image;
    if (!CrashOs_FindImage(address, &image)) return 0;
    // The offset does not depend on where the image was loaded, so it can be compared between
    // runs: base 0x100000000 and address 0x100004010 give 0x4010.
    const unsigned long offset = (unsigned long)(address - image.base);
    const char *file = image.path && image.path[0] ? BaseName(image.path) : "?";
    if (image.executable) {
        uint64_t at = 0;
        const char *name = CrashOs_Symbol(address, &at);
        if (name)
            Crash_Append("%.160s+0x%lX  (%s+0x%lX)", name, (unsigned long)(address - at), file,
                         offset);
        else
            Crash_Append("%s+0x%lX", file, offset);
        return 1;
    }
    uint64_t at = 0;
    const char *name = NearestExport(address, &at);
    // An export is only the nearest known name below the address, so beyond 16 KiB it is left out
    // as too likely to belong to other code.
    if (name && address - at < 0x4000)
        Crash_Append("%s+0x%lX (near export %.160s+0x%lX)", file, offset, name,
                     (unsigned long)(address - at));
    else
        Crash_Append("%s+0x%lX", file, offset);
    return 1;
}

void Crash_AppendBytes(const char *title, uint64_t address, size_t length)
{
    static uint8_t s_bytes[256];
    if (length > sizeof s_bytes) length = sizeof s_bytes;
    // The range is read in one call before anything is printed, so a failed read gives a single
    // line and no partial dump.
    if (!CrashOs_SafeRead(address, s_bytes, length)) {
        Crash_Append("%s: (not readable at 0x%llX)\n", title, (unsigned long long)address);
        return;
    }
    Crash_Append("%s:\n", title);
    for (size_t row = 0; row < length; row += 16) {
        Crash_Append("  %016llX ", (unsigned long long)(address + row));
        for (size_t i = row; i < row + 16 && i < length; ++i)
            Crash_Append(" %02X", s_bytes[i]);
        Crash_Append("\n");
    }
}

// Follows the chain of frame records, where the first word is the caller's frame pointer and the
// second the return address. out needs room for CRASH_FRAMES entries; the result is the number
// filled, newest first.
int Crash_Walk(uint64_t pc, uint64_t fp, uint64_t lr, uint64_t *out)
{
    int n = 0;
    pc = Crash_Strip(pc);
    lr = Crash_Strip(lr);
    fp = Crash_Strip(fp);
    if (pc) out[n++] = pc;
    uint64_t record[2];
    // The first record is read ahead to compare its return address with lr. When they match, lr is
    // skipped here and the loop adds it, so the caller is not listed twice.
    const bool first = fp && CrashOs_SafeRead(fp, record, sizeof record);
    // A leaf that has not saved its frame still holds its return address in lr.
    if (lr && n < CRASH_FRAMES && !(first && Crash_Strip(record[1]) == lr)) out[n++] = lr;
    while (fp && n < CRASH_FRAMES && CrashOs_SafeRead(fp, record, sizeof record)) {
        const uint64_t next = Crash_Strip(record[0]), ret = Crash_Strip(record[1]);
        if (ret == 0) break;
        out[n++] = ret;
        // The stack grows downwards, so a caller's record must lie higher. Stopping otherwise
        // keeps a damaged chain from going round in circles.
        if (next <= fp) break;
        fp = next;
    }
    return n;
}

void Crash_BuildText(int signal, const siginfo_t *info, const void *context, uint64_t thread)
{
    Crash_ClearText();
    CrashMachine machine;
    const CrashMachine *m = nullptr;
    if (context) {
        CrashOs_ReadContext(context, &machine);
        m = &machine;
    }
    // Stacks are collected before any text is written, so the other threads have had little time
    // to move on since the crash.
    GatherThreads(m, thread);
    const bool game = thread == crash.game_thread;
    const uint64_t fault = uint64_t(uintptr_t(info ? info->si_addr : nullptr));
    // Without a context pc is 0, and the location reads as an address outside any module.
    const uint64_t pc = m ? Crash_Strip(m->pc) : 0;

    Crash_Append("Vantor Qel %s crash report\n\n== What happened ==\n", HOST_VERSION_TEXT);
    Crash_Append("Problem: %s (%s)", Description(signal, info, m), SignalName(signal));
    // Only memory faults have an address worth showing here; a null pointer read gives ", reading
    // address 0x18".
    if (IsMemoryFault(signal))
        Crash_Append(", %s address 0x%llX", AccessWord(m ? m->access : CRASH_ACCESS_AT),
                     (unsigned long long)fault);
    Crash_Append("\nWhere: ");
    AppendLocationOrAddress(pc);
    Crash_Append("\nThread: %ld%s\n", long(thread),
                 game ? " (game thread)" : " (not the game thread)");
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The monotonic clock is used because the wall clock may be set while the game runs. 125
    // seconds print as 2 min 5 s.
    const unsigned long long seconds =
        now.tv_sec > crash.start.tv_sec ? (unsigned long long)(now.tv_sec - crash.start.tv_sec) : 0;
    const time_t wall = time(nullptr);
    struct tm local;
    localtime_r(&wall, &local);
    Crash_Append("Time: %04d-%02d-%02d %02d:%02d:%02d, %llu min %llu s after the game started\n",
                 local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                 local.tm_sec, seconds / 60, seconds % 60);
    AppendSectionOf(FillHost);
    if (crash.mods) {
        s_game_thread_crashed = game ? 1 : 0;
        Crash_Append("\n== Mods ==\n");
        AppendSectionOf(FillMods);
    }

    Crash_Append("\n== Details ==\n");
    Crash_Append("Signal: %d (%s), code %d, address 0x%llX, at 0x%llX\n", signal,
                 SignalName(signal), info ? info->si_code : 0, (unsigned long long)fault,
                 (unsigned long long)pc);
    if (IsMemoryFault(signal)) AppendMemoryLine(fault);
    if (m) AppendRegisters(*m);

    AppendStacks();

    double total = 0, free = 0, resident = 0, peak = 0, footprint = 0;
    // Asked again because crash.system holds the free memory at start, and the two figures can be
    // compared in the report.
    CrashOs_ComputerMemory(&total, &free);
    CrashOs_GameMemory(&resident, &peak, &footprint);
    Crash_Append("\n== Memory when it crashed ==\n");
    Crash_Append("Computer: %.1f GB free of %.1f GB\n", free / 1073741824.0, total / 1073741824.0);
    Crash_Append("Game: %.0f MB in use (peak %.0f MB), footprint %.0f MB\n", resident / 1048576.0,
                 peak / 1048576.0, footprint / 1048576.0);
    Crash_Append("\n== Computer ==\n%s", crash.system);
    Crash_Append("\n== Loaded libraries (overlays and injected tools show up here) ==\n");
    // The call appends the list itself and returns how many libraries it left out.
    const unsigned skipped = CrashOs_AppendLibraries();
    Crash_Append("  (and %u system libraries)\n", skipped);
    // Save data comes last, so it is the first section to be cut if the buffer fills up.
    AppendSectionOf(FillSaveData);
}
