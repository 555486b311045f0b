// Help: the help file in the platform's help viewer, at its contents or at
// the properties window's keyword. Current systems have no viewer for it any
// more, so when the help file is not beside the program the help page of the
// same folder is opened with the shell instead, at the matching section.
// Neither there: nothing happens, with no message.
#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <cstdio>
#include <string>

#include "settings/location.h"
#include "support/fs.h"
#include "ui/properties.h"

namespace verno::ui {

HelpState help_state;

namespace {

// ShellExecuteA returns a value above 32 when it ran the program; 32 and below are errors.
constexpr INT_PTR SHELL_EXECUTE_FAILED_MAX = 32;

// The program folder followed by `name`, or empty when the path would not
// fit the help path's room (it could only name some other file).
std::string program_file(const char* name)
{
    const char* folder = settings::settings_location.program_folder;
    char path[HELP_PATH_MAX + 1];
    const int length = std::snprintf(path, sizeof path, "%s%s", folder ? folder : "", name);
    if (length < 0 || length > HELP_PATH_MAX) return {};
    return path;
}

bool file_exists(const std::string& path)
{
    support::FsStatus status{};
    return !path.empty() && support::fs_status(path.c_str(), &status) == 0;
}

// A file URL of a local path with a section anchor: separators as "/", and
// every byte that a URL cannot hold as it stands written as %XX.
std::string file_url(const std::string& path, const char* anchor)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file:///";
    for (const unsigned char c : path) {
        if (c == '\\')
            url += '/';
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 std::string_view("/:-_.~").find(static_cast<char>(c)) != std::string_view::npos)
            url += static_cast<char>(c);
        else {
            url += '%';
            url += hex[c / 16];  // high nibble, then low
            url += hex[c % 16];
        }
    }
    url += '#';
    url += anchor;
    return url;
}

// The help page: at a section when the browser of the ".html" files can be
// found to take the anchored URL (the shell drops the anchor of a file URL),
// else from its top.
void open_help_page(HWND main_window, const std::string& page, const char* anchor)
{
    if (anchor) {
        char browser[MAX_PATH];
        DWORD size = sizeof browser;
        if (AssocQueryStringA(ASSOCF_NOTRUNCATE, ASSOCSTR_EXECUTABLE, ".html", "open", browser, &size) == S_OK) {
            const std::string argument = "\"" + file_url(page, anchor) + "\"";
            const auto result = reinterpret_cast<INT_PTR>(
                ShellExecuteA(main_window, "open", browser, argument.c_str(), nullptr, SW_SHOWNORMAL));
            if (result > SHELL_EXECUTE_FAILED_MAX) return;
        }
    }
    ShellExecuteA(main_window, "open", page.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void open_help(HWND main_window, UINT command, ULONG_PTR data, const char* anchor)
{
    const std::string help_file = program_file(HELP_FILE_NAME);
    if (file_exists(help_file)) {
        WinHelpA(main_window, help_file.c_str(), command, data);
        help_state.help_used = true;
        return;
    }
    const std::string page = program_file(HELP_PAGE_NAME);
    if (file_exists(page)) open_help_page(main_window, page, anchor);
}

}  // namespace

void help_contents(HWND main_window) { open_help(main_window, HELP_FINDER, 0, nullptr); }

void help_on_properties(HWND main_window)
{
    open_help(main_window, HELP_KEY, reinterpret_cast<ULONG_PTR>(HELP_KEYWORD_PROPERTIES), HELP_ANCHOR_PROPERTIES);
}

void close_help(HWND main_window)
{
    if (help_state.help_used) WinHelpA(main_window, "", HELP_QUIT, 0);
}

}  // namespace verno::ui
