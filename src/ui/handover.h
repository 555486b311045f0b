#pragma once
// Single-instance hand-over texts and the directory split.
//
// A second instance passes its current directory and its command line to the
// running one as global atoms, sent one by one with SendMessageA. Each atom
// name is the tag "VERNO", one marker and a payload of at most 248 characters
// (254 in all, below the atom limit of 255). The chunk size, the tag and the
// markers are a protocol between two copies of the program: they never change.
//
// This unit holds the platform-neutral half: cutting a text into atom names,
// reading an atom name back, and the directory split that turns a directory
// text into the batch state's starting drive and starting directory. The
// atoms and messages themselves are in startup.cpp and main_window.cpp.
//
// Operations:
//   handover_atom_names   the atom names that carry a text, in sending order
//   read_handover_atom    tag check, marker and payload of a received name
//   join_handover_chunk   assemble a text from its received chunks
//   split_directory       drive (upper case) and directory ending in one "\"
#include <string>
#include <string_view>
#include <vector>

namespace verno::ui {

inline constexpr std::string_view HANDOVER_TAG = "VERNO";
inline constexpr char HANDOVER_FIRST = '<';  // first chunk: start the text afresh
inline constexpr char HANDOVER_MORE = ':';   // further chunk: append
inline constexpr char HANDOVER_END = '>';    // end of the command line: run it
inline constexpr std::size_t HANDOVER_CHUNK = 248;  // payload characters per atom
inline constexpr std::size_t HANDOVER_ATOM_NAME_MAX = 254;  // tag, marker and chunk: below the atom limit of 255

// Main window commands that carry the atoms (lParam is the atom).
inline constexpr int CMD_HANDOVER_COMMAND_LINE = 116;  // chunks, then the end marker
inline constexpr int CMD_HANDOVER_DIRECTORY = 117;     // chunks only

// The names of the atoms that carry `text`: "VERNO<" with the first 248
// characters, then "VERNO:" with each further 248 or fewer. An empty text
// gives no chunk. With `end_marker` the list ends with "VERNO>".
std::vector<std::string> handover_atom_names(std::string_view text, bool end_marker);

// A received atom name, taken apart.
struct HandoverChunk {
    bool ours = false;          // the name begins with "VERNO"
    char marker = '\0';         // the sixth character; '\0' when there is none
    std::string_view payload;   // the text after the marker
};

HandoverChunk read_handover_atom(std::string_view name);

// Adds a chunk to the text being received: the first-chunk marker replaces
// the text by the payload, every other marker appends the payload. Returns
// false (and changes nothing) for a name that is not ours.
bool join_handover_chunk(std::string& text, const HandoverChunk& chunk);

// Starting drive and starting directory of a batch.
struct StartingPlace {
    std::string drive;      // "C:" (letter upper-cased) or empty
    std::string directory;  // ends in exactly one backslash, e.g. "\work\src\"
};

// A leading letter and colon is the drive. Of the rest, the part up to its
// last backslash is the directory and what follows the last component; the
// component and one backslash are appended unless the component is empty.
// So "c:\work\src" gives "C:" and "\work\src\", and "C:\" gives "C:" and "\".
StartingPlace split_directory(std::string_view path);

}  // namespace verno::ui
