// Test programs that drive the OpenGL driver: the driver keeps allocations it
// frees only when the process ends, and SDL unloads it before the leak check
// runs, so its memory would be reported as lost. Sanitizer runs check these
// programs for everything but leaks.
extern "C" const char *__lsan_default_options(void)
{
    return "detect_leaks=0";
}
