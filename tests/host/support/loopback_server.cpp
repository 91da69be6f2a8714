/*
 * Runs a Python server script for the life of one object, with helpers that build packs and keep
 * requests off a proxy. The constructor makes a fresh folder that holds what the two processes
 * share: the port and pid files it polls, the request log that log() reads back, and the uploads.
 * The destructor signals the process but does not wait for it to end.
 */
#include "support/loopback_server.h"
#include "support/fixtures.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace vqtest
{

namespace
{
const char *const kProxies[] = {"http_proxy", "https_proxy", "all_proxy",
                                "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"};
}

LoopbackServer::LoopbackServer(const std::string &args)
{
    dir_ = NewTempDir("server");
    uploads_ = dir_ + "/uploads";
    mkdir(uploads_.c_str(), 0755);
    const std::string cmd = "python3 '" VQ_SOURCE_DIR "/tools/drivers/hd_server.py' --port-file '" +
                            dir_ + "/port' --pid-file '" + dir_ + "/pid' --log '" + dir_ +
                            "/log' --uploads '" + uploads_ + "' " + args;
    if (Run(cmd) != 0) return;
    // The script can return before both files are filled, and atoi of an empty read is 0, so this
    // polls for up to 400 x 25 ms = 10 seconds.
    for (int i = 0; i < 400 && (port_ == 0 || pid_ == 0); ++i) {
        port_ = std::atoi(ReadFile(dir_ + "/port").c_str());
        pid_ = std::atoi(ReadFile(dir_ + "/pid").c_str());
        if (port_ == 0 || pid_ == 0) usleep(25000);
    }
    // A port is reported only together with a pid the destructor can signal.
    if (pid_ == 0) port_ = 0;
}

LoopbackServer::~LoopbackServer()
{
    if (pid_ > 0) kill(pid_, SIGTERM);
}

std::string LoopbackServer::log() const
{
    return ReadFile(dir_ + "/log");
}

std::string BuildPack(const std::string &out, const std::string &args)
{
    std::string line;
    if (Run("python3 '" VQ_SOURCE_DIR "/tools/hd_pack_build.py' '" + out + "' " + args, &line) != 0)
        return "";
    return line;
}

std::vector<std::string> BuildPacks(const std::vector<std::pair<std::string, std::string>> &packs)
{
    return RunToolBatch("hd_pack_build", packs);
}

std::string NoProxyEnv(void)
{
    std::string env = "env";
    for (const char *name : kProxies)
        env += std::string(" -u ") + name;
    return env;
}

void ClearProxies(void)
{
    for (const char *name : kProxies)
        unsetenv(name);
}

} // namespace vqtest
