/*
 * Runs a program as a child process and talks to it over two pipes: commands go to its standard
 * input, JSON lines come back from its standard output. Next reads the line of a pause, then
 * Advance or Send answers it. Kill ends in Wait, the one place that reaps the child and clears
 * pid_. PlayControlled and LoadSlotAFromTitle are loops over this exchange, the first steered by a
 * callback, the second by a fixed script.
 */
#include "controlled_run.h"

#include "support/fixtures.h"
#include "title_pass.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vqtest
{

std::string TitlePassedRunCommand(const std::string &dir, const std::string &disc, int frames)
{
    return "cd '" + dir + "' && exec env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + dir +
           "' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy '" VQ_BINARY_DIR
           "/VantorQel' --headless --disc '" +
           disc + "' " + PassTitleArgs() + "--control-at " + After(40) + " --frame-limit " +
           After(uint32_t(frames));
}

ControlledRun::ControlledRun(const std::string &command, const std::string &err_path)
{
    // A program that ends early must fail the test, not kill it on a write.
    std::signal(SIGPIPE, SIG_IGN);
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0) return;
    if (pipe(from_child) != 0) {
        close(to_child[0]);
        close(to_child[1]);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        dup2(to_child[0], STDIN_FILENO);
        dup2(from_child[1], STDOUT_FILENO);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) dup2(err, STDERR_FILENO);
        // If the child kept its own copy of to_child[1], closing in_ in the parent would never
        // give it an end of input. The check below also skips the -1 of a failed open.
        for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1], err})
            if (fd > STDERR_FILENO) close(fd);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        // Reached only when the shell cannot be started; _exit leaves without flushing stdio
        // buffers copied from the parent.
        _exit(127);
    }
    // With from_child[1] still open here, Next would block after the child's exit instead of
    // seeing the end of output.
    close(to_child[0]);
    close(from_child[1]);
    if (pid_ < 0) {
        close(to_child[1]);
        close(from_child[0]);
        return;
    }
    in_ = fdopen(to_child[1], "w");
    out_ = fdopen(from_child[0], "r");
}

ControlledRun::~ControlledRun()
{
    if (pid_ > 0) Kill();
    if (out_) std::fclose(out_);
}

bool ControlledRun::Next(nlohmann::json *line)
{
    if (!out_) return false;
    std::string text;
    for (int c; (c = std::fgetc(out_)) != EOF;) {
        if (c != '\n') {
            text.push_back(char(c));
            continue;
        }
        // Output that does not start with '{' is skipped, but a line that does and fails to parse
        // returns false, just as the end of output does.
        if (!text.empty() && text[0] == '{') {
            *line = nlohmann::json::parse(text, nullptr, false);
            // The title's input lines come whenever a run schedules pad
            // events; the runs here follow the game's own lines.
            if (line->is_discarded() || line->value("event", "") != "title_input")
                return !line->is_discarded();
        }
        text.clear();
    }
    return false;
}

void ControlledRun::Advance(int vblanks, uint32_t buttons)
{
    char line[64];
    std::snprintf(line, sizeof line, "advance %d 0x%x", vblanks, unsigned(buttons));
    Send(line);
}

void ControlledRun::Send(const std::string &command)
{
    if (!in_) return;
    std::fprintf(in_, "%s\n", command.c_str());
    std::fflush(in_);
}

void ControlledRun::Kill()
{
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    Wait();
}

int ControlledRun::Wait()
{
    // Closed before waiting, so a program blocked on its next command sees the end of input;
    // otherwise both sides could wait for ever.
    if (in_) {
        std::fclose(in_);
        in_ = nullptr;
    }
    if (pid_ <= 0) return -1;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // A later call then returns -1 at once, and the destructor does not signal a process id that
    // is no longer this child's.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PlayedRun PlayControlled(const std::string &dir, const std::string &command,
                         const std::function<int(const nlohmann::json &line)> &judge)
{
    ControlledRun run(command, dir + "/err.txt");
    PlayedRun played;
    if (!run.Started()) return played;
    nlohmann::json line;
    while (run.Next(&line) && line["event"] == "control") {
        const int vblanks = judge(line);
        if (vblanks < 0) {
            played.ended = line;
            break;
        }
        if (vblanks == 0)
            run.Send("ot-dump " + dir + "/ot.txt");
        else
            run.Advance(vblanks);
    }
    run.Kill();
    played.dump = ReadFile(dir + "/ot.txt");
    return played;
}

nlohmann::json LoadSlotAFromTitle(ControlledRun &run, nlohmann::json line, std::vector<int> *shown)
{
    constexpr uint32_t kStart = 0x8, kDown = 0x40, kConfirm = 0x4000;
    const std::vector<std::pair<int, uint32_t>> title = {
        {520, kStart}, {540, kStart}, {560, kStart}, {600, kDown}, {640, kConfirm}};
    const std::vector<int> dialog = {36, 37, 40};
    size_t next = 0;
    int held = 0, focused = -1;
    do {
        if (line.value("event", "") != "control") return nullptr;
        const nlohmann::json &menu = line["menu"];
        const int selection = menu.is_null() ? -1 : menu["selection"].get<int>();
        if (selection >= 0 && selection != focused) {
            focused = selection;
            held = 0;
            if (shown) shown->push_back(selection);
        }
        uint32_t buttons = 0;
        for (const auto &[at, button] : title)
            if (line["vblanks"] == at) buttons = button;
        // Each control line adds 2, so the confirm goes out on the eleventh line with the focus
        // (held is 22), 20 vblanks after the first.
        if (next < dialog.size() && selection == dialog[next] && (held += 2) > 20) {
            buttons = kConfirm;
            ++next;
        }
        // The line is returned unanswered: the run is still paused on it, and the caller sends the
        // next command.
        if (next == dialog.size() && selection < 0) return line;
        run.Advance(2, buttons);
    } while (run.Next(&line));
    return nullptr;
}

} // namespace vqtest
