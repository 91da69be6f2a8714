// The loopback test server of tools/drivers/hd_server.py, started for one test and
// stopped (by its process id) when the object goes away.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vqtest
{

class LoopbackServer
{
  public:
    /// Starts the server with extra arguments (already quoted for the shell).
    explicit LoopbackServer(const std::string &args = "");
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    /// The port, 0 when the server did not start.
    int port() const { return port_; }
    /// "http://127.0.0.1:<port>".
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    /// The JSON lines of the requests seen so far.
    std::string log() const;
    /// Where multipart uploads are stored (upload-<n>.json).
    const std::string &uploads() const { return uploads_; }

  private:
    std::string dir_, uploads_;
    int port_ = 0;
    int pid_ = 0;
};

/// Builds a pack with tools/hd_pack_build.py; returns its JSON line ("" on failure).
std::string BuildPack(const std::string &out, const std::string &args = "");
/// Builds several packs in one run of the pack builder: one JSON line per
/// (out, args) pair, in order ("" for one that failed).
std::vector<std::string> BuildPacks(const std::vector<std::pair<std::string, std::string>> &packs);
/// The environment prefix that keeps libcurl off any proxy.
std::string NoProxyEnv(void);
/// Unsets the proxy variables in this process.
void ClearProxies(void);

} // namespace vqtest
