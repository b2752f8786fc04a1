// How report reads its files, for the files that share the work: lines and
// fields (report_lines.cpp), the per-run rows and their checks
// (report_rows.cpp), the improvements' rows and the runs' marks
// (report_improvements.cpp); report.cpp joins them into a study.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lab/result/result.h"
#include "lab/study/study.h"
#include "lab/text/text.h"

namespace ga_ik::lab::internal {

// The fields of one CSV line, double quotes honoured, as views into the
// line, or where a field was quoted into `unquoted`, which holds them: the
// rows read one after another make no string a field.
using Fields = std::vector<std::string_view>;
void split_fields(const std::string& line, Fields& fields, std::vector<std::string>& unquoted);

// The fields of a line, each a string.
std::vector<std::string> fields_of(const std::string& line);

// A file as messages name it.
std::string named(const std::string& file);

// Where a row came from, for messages.
struct Place {
  const std::string& file;
  unsigned long line;
  std::string at() const { return named(file) + " line " + whole(line); }
};

// One group of rows: a search of compare, a value of a sweep, or all of runs.
struct Group {
  std::string key;  // "ga", "random", a sweep value, or "" for runs
  LabSettings settings;
  std::vector<SeededRun> runs;
};

// The heads of the improvements' files, by the command whose runs they
// belong to.
struct ImprovementsHead {
  StudyKind kind;
  const char* lead;
};

// A file read a block at a time, and where its next line starts.
struct LineReader {
  std::FILE* file;
  std::vector<char> block = std::vector<char>(1 << 16);
  std::size_t begin = 0, end = 0;
  bool ended = false;  // the last block has been read
};

// What the rows hold so far.
struct Reading {
  std::optional<StudyKind> kind;               // once a header is read
  bool marks_baseline = false;                 // a sweep's rows say which value is the baseline
  std::map<std::string, bool> baseline_marks;  // each value's, as its rows say
  std::string vary;
  std::size_t columns = 0;          // of the header read last, split once for its rows
  std::size_t earlier = 0;          // the later settings the header lacks, the last ones
  bool studied = false;             // the rows end with the whole study's columns
  std::optional<StudyWhole> whole;  // as the first such row says it
  // The rows are of whole studies of seeds one after another (commands run
  // on ranges of seeds, as GNU parallel's), not parts of one.
  bool ranges = false;
  std::vector<Group> groups;  // in order of first appearance
  // The rows the files can hold at most, from their sizes (0: unknown, as
  // of a pipe): a group of a study that says its count holds that many
  // runs from its first row on, where the files have room for them.
  std::uint64_t room = 0;
  // The fields of the row read last, and the settings its last ones gave.
  std::vector<std::string_view> fields;
  std::vector<std::string> unquoted, settings_fields;
  std::string settings_text;  // those fields as the one piece of their line, where they were
  std::optional<LabSettings> earlier_settings;
  // Files of improvements, read once the runs are: by name, or standard
  // input held open after its head.
  struct Later {
    std::string path;
    std::shared_ptr<LineReader> open;  // standard input, after its head
    const ImprovementsHead* head;
  };
  std::vector<Later> improvements;
};

// One line of a file without its line end, as spreadsheets and Windows
// tools write them too: a "\r\n" end and a UTF-8 byte-order mark before
// the first line. Fails on a read error, a line longer than any row the
// lab writes, and a last line without its end.
enum class LineRead { line, end };
Result<LineRead> read_line(LineReader& in, std::string& line, const Place& place);

// A file to read, standard input for "-".
std::FILE* open_file(const std::string& path);

// The head of the improvements' file a line is, by command; none where it
// is no such head.
const ImprovementsHead* improvements_head(const std::string& line);

// The command that writes a kind of study's rows.
const char* command_of(StudyKind kind);

// "seeds 1 to 14000 in 10 parts".
std::string whole_study_text(const StudyWhole& study);

// The seeds of part k (1-based) of a whole study, as --shard cuts them:
// from first + (k - 1) count / N to first + k count / N, the last not in it.
std::pair<std::uint64_t, std::uint64_t> part_seeds(const StudyWhole& study, std::uint64_t k);

// A per-run file is read at once; a file of improvements waits for the
// runs it belongs to.
Status read_file(Reading& reading, const std::string& path);

// The first of runs in seed order whose seed is at least seed.
std::vector<SeededRun>::const_iterator first_run_from(const std::vector<SeededRun>& runs,
                                                      std::uint64_t seed);

// Marks the study's runs on its ladders from the files of improvements.
Status climb(const Reading& reading, Study& study, const std::vector<double>& targets,
             const std::vector<std::uint64_t>& budgets, bool keep);

}  // namespace ga_ik::lab::internal
