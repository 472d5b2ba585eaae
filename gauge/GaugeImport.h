#pragma once
// The rules of the import dialog that need no window: which listed files a file type shows, how
// sizes and times read in the list, the icon of a name, the file-type entries and their remote
// folders, and the list's sort order with its header clicks.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gauge/CuTROVComm.h"

namespace gaugeimport {

// Name against ";"-separated patterns such as "*.wv3;*.pnl": each pattern loses its leading
// blanks and "*"s; ".*" matches every name, any other pattern the end of the name ignoring case.
bool MatchesFilter(const std::string& name, const std::string& patterns);

// "%d KB" with the size in KiB rounded up (0 bytes: "0 KB").
std::string SizeText(int64_t bytes);

// "%m/%d/%y %H:%M" in local time; empty for time 0 or a time that cannot be converted.
std::string ModifiedText(int64_t time);

// The icon resource of a file name, by its extension.
int IconIdForName(const std::string& name);
inline constexpr int kDefaultIconId = 190;

// One entry of the file-type combo.
struct TypeEntry {
    std::string description;
    std::string patterns;
    std::string folders;  // ";"-separated remote folders, lower case, each once
};

// Builds an entry from a string-table text "description|patterns|". mapping gives the
// "Directory Mappings" value of an extension key (".wv3"), nullopt when absent.
TypeEntry BuildTypeEntry(
    const std::string& text,
    const std::function<std::optional<std::string>(const std::string&)>& mapping);

// The entry a stored ImportFileType selects: 4 and anything outside the entries select 0.
int TypeIndexFromSetting(int32_t stored, int entryCount);

// The remote path of a listed entry: folder + "/" + name, or the name alone.
std::string RemotePath(const uTROVDir& entry);

// The destination text without one final "/" or "\".
std::string DestinationFolder(const std::string& text);

// The four orders of the list. Each returns < 0 when a goes first.
int CompareByName(const uTROVDir& a, const uTROVDir& b, int direction);
int CompareBySize(const uTROVDir& a, const uTROVDir& b, int direction);
int CompareByTime(const uTROVDir& a, const uTROVDir& b, int direction);
int CompareByFlag(const uTROVDir& a, const uTROVDir& b, int direction);

// The list's sort column (0 File, 1 Size, 2 Modified) and direction (+1 or -1).
struct SortState {
    int column = 0;
    int direction = 1;

    // From ImportSortColumn: +(column+1) ascending, -(column+1) descending; 0 (never chosen)
    // opens on Modified, oldest first, which is stored back as -3.
    static SortState FromSetting(int32_t stored);
    // The value ImportSortColumn stores for this state.
    int32_t SettingValue() const { return direction > 0 ? column + 1 : -(column + 1); }
    // A click on a column header: another column starts ascending, the same column flips.
    void OnHeaderClick(int clicked);
    // The order of the current column.
    int Compare(const uTROVDir& a, const uTROVDir& b) const;
};

}  // namespace gaugeimport

namespace gaugeimport {
// The one message for a connection that could not be made: the dialog's text and the reason
// the client gave, when it gave one.
std::string ConnectFailureText(const std::string& reason);
}  // namespace gaugeimport
