// Sets the test area's environment defaults before any test runs; a value
// already in the environment wins, so a single run can override it. The
// build's own "python3" (the interpreter, not a launcher in front of it) goes
// first on PATH, for the tools the tests run.
#include <cstdlib>
#include <string>

// This program's defaults, "NAME=value" lines, from a source its build writes.
extern "C" const char vq_test_env[];

namespace
{
struct TestEnvDefaults {
    TestEnvDefaults()
    {
        const std::string all = vq_test_env;
        size_t start = 0;
        while (start < all.size()) {
            size_t end = all.find('\n', start);
            if (end == std::string::npos) end = all.size();
            const std::string item = all.substr(start, end - start);
            const size_t eq = item.find('=');
            if (eq != std::string::npos)
                setenv(item.substr(0, eq).c_str(), item.substr(eq + 1).c_str(), 0);
            start = end + 1;
        }
        const char *path = std::getenv("PATH");
        const std::string bin = VQ_PYTHON_BIN;
        const std::string rest = path ? path : "/usr/bin:/bin";
        if (rest.rfind(bin + ":", 0) != 0) setenv("PATH", (bin + ":" + rest).c_str(), 1);
    }
};
const TestEnvDefaults s_defaults;
} // namespace
