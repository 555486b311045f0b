/*
 * Cuts a text into tagged, marked pieces and puts it together again on the receiving side, where
 * each name goes through read_handover_atom and then join_handover_chunk. Chunks carry no number,
 * so they must be joined in the order they were made. split_directory separately normalises a
 * directory text.
 */
#include "ui/handover.h"

#include <cassert>

namespace verno::ui {

std::vector<std::string> handover_atom_names(std::string_view text, bool end_marker)
{
    std::vector<std::string> names;
    char marker = HANDOVER_FIRST;
    while (!text.empty()) {
        // substr stops at the end of the text, so 500 characters give pieces of 248, 248 and 4,
        // marked "<", ":" and ":".
        const auto piece = text.substr(0, HANDOVER_CHUNK);
        std::string name{HANDOVER_TAG};
        name += marker;
        name += piece;
        assert(name.size() <= HANDOVER_ATOM_NAME_MAX);
        names.push_back(std::move(name));
        text.remove_prefix(piece.size());
        marker = HANDOVER_MORE;
    }
    if (end_marker) {
        std::string name{HANDOVER_TAG};
        name += HANDOVER_END;
        names.push_back(std::move(name));
    }
    return names;
}

HandoverChunk read_handover_atom(std::string_view name)
{
    HandoverChunk chunk;
    if (name.substr(0, HANDOVER_TAG.size()) != HANDOVER_TAG) return chunk;
    chunk.ours = true;
    name.remove_prefix(HANDOVER_TAG.size());
    // A bare tag still counts as ours; joining it appends an empty payload.
    if (name.empty()) return chunk;
    chunk.marker = name.front();
    // The payload is a view into the name's characters and must be used while they exist.
    chunk.payload = name.substr(1);
    return chunk;
}

bool join_handover_chunk(std::string& text, const HandoverChunk& chunk)
{
    if (!chunk.ours) return false;
    if (chunk.marker == HANDOVER_FIRST)
        text.assign(chunk.payload);
    else
        text.append(chunk.payload);
    return true;
}

namespace {

bool is_ascii_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

StartingPlace split_directory(std::string_view path)
{
    StartingPlace place;
    if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':') {
        char letter = path[0];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
        place.drive = {letter, ':'};
        path.remove_prefix(2);
    }
    // Only a backslash divides here, so "c:work" has no directory part and gives "C:" and "work\".
    const auto last = path.rfind('\\');
    const auto cut = last == std::string_view::npos ? 0 : last + 1;
    place.directory.assign(path.substr(0, cut));
    const auto component = path.substr(cut);
    if (!component.empty()) {
        place.directory.append(component);
        place.directory += '\\';
    }
    return place;
}

}  // namespace verno::ui
