#include "batch/message_sinks.h"

#include <cstdio>

namespace verno::batch {

namespace {

// The controlling terminal, opened apart from standard input and output so
// that a question is put to the user even when both are redirected.
class TtyTerminal final : public Terminal {
public:
    TtyTerminal() : tty_(std::fopen("/dev/tty", "r+")) {}
    ~TtyTerminal() override
    {
        if (tty_) std::fclose(tty_);
    }
    bool available() override { return tty_ != nullptr; }
    void write(std::string_view text) override
    {
        if (!tty_) return;
        std::fwrite(text.data(), 1, text.size(), tty_);
        std::fflush(tty_);
    }
    bool read_line(std::string& line) override
    {
        line.clear();
        if (!tty_) return false;
        for (;;) {
            const int c = std::fgetc(tty_);
            if (c == EOF) return !line.empty();
            if (c == '\n') return true;
            line.push_back(static_cast<char>(c));
        }
    }

private:
    std::FILE* tty_;
};

}  // namespace

std::unique_ptr<Terminal> open_terminal() { return std::make_unique<TtyTerminal>(); }

}  // namespace verno::batch
