/*
 * Builds the help and version texts as plain strings and leaves printing them to the caller. The
 * help text is put together in three parts: the usage forms, wrapped to fit the command's name; a
 * fixed block already broken into lines by hand; and the exit codes, laid out from a table. Two
 * helpers do the wrapping, both to 79 columns, one for table entries and one for usage forms. Only
 * the command's name is measured in terminal columns; the other texts are counted in bytes, so
 * they have to stay plain ASCII for the layout to hold.
 */
#include "app/CommandLineHelp.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "VekVersionInfo.h"
#include "app/CBatchMode.h"
#include "core/TerminalColumns.h"
#include "core/VekCLocale.h"

namespace {

struct ExitCode {
    int code;
    // Words are separated by single blanks and the text holds no line end: ListEntry breaks it at
    // blanks and would miscount the column after a line end.
    const char* meaning;
};

// Every result a run ends with: a batch run's result, or 1 for every other run.
constexpr ExitCode kExitCodes[] = {
    {0, "--help or --version answered"},
    {CBatchMode::kSuccess, "the batch run succeeded; also every other run that is no batch run"},
    {CBatchMode::kDifferences, "the gauged job differs from the comparison reference"},
    {CBatchMode::kNoJob, "the job could not be opened (missing, unreadable or not a job)"},
    {CBatchMode::kNoDocument,
     "the comparison reference does not exist, or the job closed during the run"},
    {CBatchMode::kNoTreeRecords, "the job's record tree holds no record"},
    {CBatchMode::kBadGuideWave,
     "a guide-wave entry after a valid one is 0, negative or not a number, or a guide wave "
     "is past the job's records"},
    {CBatchMode::kRecordNotInTree, "a guide wave's record is not in the job's record tree"},
    {CBatchMode::kNoAutogaugeDialog, "the job's Autogauge dialog could not be found"},
    {CBatchMode::kNoSource, "neither guide waves nor a calibration file were given"},
    {CBatchMode::kEmptyGuideWaveList,
     "the guide-wave list gives no record number: it is blank, its first entry is 0, "
     "negative or not a number, or it is longer than 255 characters (the log shows a -13 "
     "error first)"},
    {CBatchMode::kCalFileNotFound, "the calibration file does not exist"},
    {CBatchMode::kCalFileExtension, "the calibration file is not a \".ca2\" file"},
    {CBatchMode::kSaveOpenFailed, "the save file could not be opened for writing"},
    {CBatchMode::kSaveWriteFailed, "the save file could not be written"},
    {CBatchMode::kNotCompared, "the comparison with the reference could not be done"},
    {CBatchMode::kUnattendedMessage,
     "the run met a question that nobody was there to answer, or a settings file that is there "
     "could not be read whole (the run then ends before its job opens)"},
    {CBatchMode::kCalFileUnreadable, "the calibration file could not be read"},
    {CBatchMode::kSaveFileExtension, "the save file's extension is not the job's"},
    {CBatchMode::kOutputIsInput,
     "a file the run writes is one it reads (the save file or the log is the job, the "
     "calibration or the reference file, or the save file is the log)"},
    {CBatchMode::kNoStringTable,
     "the program's texts (its string table) were not found where it keeps them; the message "
     "names the folders looked in"},
    {CBatchMode::kNoDisplay,
     "a run that shows a window found no display (DISPLAY and WAYLAND_DISPLAY unset, the "
     "display could not be reached, or the platform QT_QPA_PLATFORM names could not start); "
     "one line on standard error says which"},
};

// One entry of a list: the term, then its text wrapped at whole words within 79 columns, each
// further line indented under the text's first.
std::string ListEntry(const std::string& term, const std::string& meaning, size_t textColumn) {
    std::string entry = "  " + term;
    // Pads to the text column but leaves at least one blank after a long term. With textColumn 14,
    // "  -13 (243)" is 11 characters and grows to 14; an entry of 15 would grow to 16.
    entry.resize(std::max(entry.size() + 1, textColumn), ' ');
    size_t column = entry.size();
    size_t start = 0;
    while (start < meaning.size()) {
        size_t end = meaning.find(' ', start);
        if (end == std::string::npos)
            end = meaning.size();
        const std::string word = meaning.substr(start, end - start);
        // The first word of a line is placed without a test, so a word too long for a line cannot
        // cause an empty one. From column 70 a word of 8 still fits (70 + 1 + 8 = 79), while one
        // of 9 starts a new line.
        if (column > textColumn && column + 1 + word.size() > 79) {
            entry += '\n';
            entry.append(textColumn, ' ');
            column = textColumn;
        } else if (column > textColumn) {
            entry += ' ';
            ++column;
        }
        entry += word;
        column += word.size();
        // Steps over the blank. After the last word end is the text's length, so start passes it
        // and the loop stops.
        start = end + 1;
    }
    return entry + "\n";
}

// One form of the command line: the command, then its arguments wrapped at whole words within
// 79 terminal columns under the first of them, or under the command where a long name leaves
// the longest of them too little room; a name too long for a line of its own is cut over
// several, between characters. A name is measured in the columns a terminal gives its
// characters (two for a wide one), whatever the locale.
std::string UsageLines(const std::string& lead, const std::string& command,
                       const std::vector<std::string>& arguments) {
    constexpr size_t kWidth = 79;
    std::string text = lead;
    std::string_view rest = command;
    size_t column = lead.size();
    // Each pass writes the part that fits and moves on to a new line. With a lead of 7, a name of
    // 100 single-width characters gives a piece of 72 and leaves 28 for the second line. The lead
    // itself has to be narrower than 79 columns, or kWidth - column would wrap round.
    while (column + TerminalColumns(rest) > kWidth) {
        size_t cut = BytesWithinColumns(rest, kWidth - column);
        // When not even one character fits, one whole character is taken anyway; with a cut of 0
        // the rest would never shrink and the loop would not end.
        if (cut == 0) {
            char32_t c = 0;
            cut = Utf8CharacterAt(rest, 0, &c);
        }
        text.append(rest.substr(0, cut)).append("\n");
        rest.remove_prefix(cut);
        column = lead.size();
        text += std::string(column, ' ');
    }
    text.append(rest);
    column += TerminalColumns(rest);
    size_t longest = 0;
    for (const std::string& argument : arguments)
        longest = std::max(longest, argument.size());
    // The arguments line up after the command only if the longest fits there too. With a lead of 7
    // and the longest argument of the batch form, 43 characters, a name of 28 columns still allows
    // it (36 + 43 = 79); one of 29 does not, and the indent becomes 7 + 2 = 9.
    const size_t indent =
        column + 1 <= 40 && column + 1 + longest <= kWidth ? column + 1 : lead.size() + 2;
    for (const std::string& argument : arguments) {
        // For a name of 11 columns the batch form takes three lines: FILE and the calibration or
        // guide-wave key end at column 67, the save and log keys follow from column 19 and end at
        // 62, and the compare key goes on the third line.
        if (column + 1 + argument.size() > kWidth) {
            text += '\n';
            text.append(indent, ' ');
            text += argument;
            column = indent + argument.size();
        } else {
            text += " " + argument;
            column += 1 + argument.size();
        }
    }
    return text + "\n";
}

}  // namespace

std::string CommandLineHelpText(const std::string& command) {
    // Escaped before anything is measured, so the widths UsageLines works with are those of the
    // characters shown.
    const std::string shown = EscapedControlCharacters(command);
    const std::string usage = "Usage: ";
    // Blanks as wide as "Usage: ", so that the later forms start under the first one's command.
    const std::string again(usage.size(), ' ');
    std::string text =
        UsageLines(usage, shown, {"[FILE]"}) +
        UsageLines(again, shown,
                   {"FILE", "-AutogaugeCalFile=CAL|-AutogaugeGWList=LIST", "[-AutoSaveFile=OUT]",
                    "[-BatchLogfilePath=LOG]", "[-AutogaugeCompareFile=REF]"}) +
        UsageLines(again, shown, {"-regfiletypes|-unregfiletypes"}) +
        UsageLines(again, shown, {"--help|--version"});
    text +=
        "\n"
        "TROV Manager shows, gauges, verifies, prints and exports the job files, logs\n"
        "and calibration files of the uTROV-TS coating-thickness gauge.\n"
        "\n"
        "FILE opens a job (.wv3, .wv2), a log (.prn, .csv), a calibration file (.ca2)\n"
        "or a calibration-data form (.cfm). While the program runs already, the file\n"
        "opens in its window instead.\n"
        "\n"
        "Batch mode: started with a job and either of the first two keys, the program\n"
        "gauges the job unattended and ends with the result as its exit code. Keys\n"
        "begin with \"-\", are matched without regard to case and take their value\n"
        "after the \"=\":\n"
        "  -AutogaugeGWList=LIST       guide waves: 1-based record numbers of the job,\n"
        "                              separated by commas (1,5,9)\n"
        "  -AutogaugeCalFile=CAL       the calibration file (.ca2) to gauge with when\n"
        "                              no guide-wave list is given\n"
        "  -AutoSaveFile=OUT           where the gauged job is written; the job stays\n"
        "                              as it was\n"
        "  -BatchLogfilePath=LOG       a text log the run appends to (else standard\n"
        "                              error)\n"
        "  -AutogaugeCompareFile=REF   a reference job (.wv3) the gauged job is\n"
        "                              compared with\n"
        "Batch mode, -regfiletypes and -unregfiletypes need no display: whatever\n"
        "DISPLAY and WAYLAND_DISPLAY say, they run on Qt's offscreen platform (unless\n"
        "QT_QPA_PLATFORM names another). Any other run needs a display.\n"
        "\n"
        "Switches:\n"
        "  -regfiletypes     register the file types and the menu entry for this\n"
        "                    user; end\n"
        "  -unregfiletypes   remove that registration; end\n"
        "  -desktop          started by the desktop (the menu entry does so): the\n"
        "                    event log Events.log goes to the data folder, not the\n"
        "                    current folder\n"
        "  --help            show this text and end (exit code 0)\n"
        "  --version         show the version and end (exit code 0)\n"
        "\n"
        "Exit codes (a shell shows a negative code plus 256):\n";
    // The codes appear in the table's own order, so a new entry belongs where it should be read.
    for (const ExitCode& e : kExitCodes) {
        // A shell sees only the low 8 bits of the exit status, so -13 is shown as "-13 (243)"
        // because -13 + 256 = 243. The sum is right for codes down to -255.
        const std::string shown =
            e.code < 0 ? VekFormat("%d (%d)", e.code, e.code + 256) : std::to_string(e.code);
        text += ListEntry(shown, e.meaning, 14);
    }
    text += "\nSee trovmanager(1) for the files and the environment the program uses.\n";
    return text;
}

std::string VersionText() {
    // Starting from a std::string makes each + a string concatenation, even where the macros are
    // plain literals.
    return std::string(TROV_PRODUCT_NAME) + " " + TROV_BUILD_VERSION + "\n";
}
