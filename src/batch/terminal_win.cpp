#include "batch/message_sinks.h"

#include <windows.h>

namespace verno::batch {

namespace {

// The process's console, opened apart from standard input and output so that
// a question is put to the user even when both are redirected. A process
// without a console (or a console input that is not one) cannot be asked.
class ConsoleTerminal final : public Terminal {
public:
    ConsoleTerminal()
    {
        in_ = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
        out_ = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                   nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD mode = 0;
        usable_ = in_ != INVALID_HANDLE_VALUE && out_ != INVALID_HANDLE_VALUE && GetConsoleMode(in_, &mode);
    }
    ~ConsoleTerminal() override
    {
        if (in_ != INVALID_HANDLE_VALUE) CloseHandle(in_);
        if (out_ != INVALID_HANDLE_VALUE) CloseHandle(out_);
    }
    bool available() override { return usable_; }
    void write(std::string_view text) override
    {
        if (!usable_) return;
        // The console wants CR LF; the texts carry "\n" alone.
        const auto write_piece = [this](std::string_view piece) {
            DWORD done = 0;
            WriteFile(out_, piece.data(), static_cast<DWORD>(piece.size()), &done, nullptr);
        };
        const auto write_line_end = [this] {
            DWORD done = 0;
            WriteFile(out_, "\r\n", 2, &done, nullptr);
        };
        for_each_log_piece(text, write_piece, write_line_end);
    }
    bool read_line(std::string& line) override
    {
        line.clear();
        if (!usable_) return false;
        for (;;) {
            char c = 0;
            DWORD got = 0;
            if (!ReadFile(in_, &c, 1, &got, nullptr) || got == 0) return !line.empty();
            if (c == '\n') return true;
            if (c != '\r') line.push_back(c);
        }
    }

private:
    HANDLE in_ = INVALID_HANDLE_VALUE;
    HANDLE out_ = INVALID_HANDLE_VALUE;
    bool usable_ = false;
};

}  // namespace

std::unique_ptr<Terminal> open_terminal() { return std::make_unique<ConsoleTerminal>(); }

}  // namespace verno::batch
