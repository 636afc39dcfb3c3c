#include "host/run_forecast.h"

#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "builder/boot_files.h"
#include "builder/data_files.h"
#include "builder/section_copy.h"
#include "builder/section_table.h"
#include "host/explanations.h"
#include "textio/text_helpers.h"
#include "textio/text_reading.h"

namespace host {

namespace {

using builder::BootFile;
using builder::FileKind;

enum class Trouble { kNone, kMissing, kUnreadable };

// One file of the run, opened once and read in steps as the run reads it,
// its text without the bytes DOS drops wherever they stand (carriage
// returns, Ctrl-Z), as textio::InputStream gives it.
class LookedAtFile {
 public:
  LookedAtFile(dosfs::DosFiles& files, std::string_view path) : files_(files), path_(path) {
    handle_ = files.OpenExisting(path);
    if (handle_ == dosfs::kNoHandle) {
      reason_ = files.TakeReason();
      trouble_ = files.Exists(path) ? Trouble::kUnreadable : Trouble::kMissing;
    }
  }
  LookedAtFile(const LookedAtFile&) = delete;
  LookedAtFile& operator=(const LookedAtFile&) = delete;
  ~LookedAtFile() {
    if (handle_ != dosfs::kNoHandle) files_.Close(handle_);
  }

  std::string_view path() const { return path_; }
  Trouble trouble() const { return trouble_; }
  // Why the open or a read was refused, where there is trouble.
  const dosfs::Reason& reason() const { return reason_; }

  // Gives `take` each byte of text, up to the one it returns false for,
  // the end of the file, or a failed read (the file is unreadable then).
  template <typename Take>
  void ReadWhile(Take take) {
    for (;;) {
      if (next_ == filled_ && !Refill()) return;
      const char c = buffer_[next_++];
      if (c == '\r' || c == '\x1a') continue;
      if (!take(c)) return;
    }
  }

 private:
  bool Refill() {
    if (ended_ || trouble_ != Trouble::kNone) return false;
    const long count = files_.Read(handle_, buffer_, sizeof buffer_);
    if (count < 0) {
      reason_ = files_.TakeReason();
      trouble_ = Trouble::kUnreadable;
    }
    if (count <= 0) {
      ended_ = true;
      return false;
    }
    next_ = 0;
    filled_ = static_cast<std::size_t>(count);
    return true;
  }

  dosfs::DosFiles& files_;
  std::string_view path_;
  dosfs::Handle handle_ = dosfs::kNoHandle;
  Trouble trouble_ = Trouble::kNone;
  dosfs::Reason reason_;
  bool ended_ = false;
  char buffer_[4096];
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
};

// The answers a question may still get: the one given, or every one.
std::vector<char> YesNoChoices(const std::optional<char>& given) {
  if (given) return {*given};
  return {'y', 'n'};
}

std::vector<std::int16_t> GameChoices(const std::optional<std::int16_t>& given) {
  if (given) return {*given};
  return {1, 2, 3, 4, 5, 6, 7, 8, 9};
}

bool IsYes(char answer) { return answer == 'y' || answer == 'Y'; }

// What section copying reads of the section file for one section
// (builder::CopySection): lines up to the first that holds the section's
// name, then its body up to the first line that is no comment and holds
// the end marker. A line is what comes before a NUL byte in it.
class SectionReading {
 public:
  explicit SectionReading(std::string_view section) : section_(section) {}
  bool done() const { return state_ == State::kDone; }
  void TakeLine(std::string_view line) {
    if (state_ == State::kSeeking) {
      if (textio::Contains(line, section_)) state_ = State::kInBody;
    } else if (state_ == State::kInBody && !textio::Contains(line, textio::kCommentMark) &&
               textio::Contains(line, builder::kEndMarker)) {
      state_ = State::kDone;
    }
  }

 private:
  enum class State { kSeeking, kInBody, kDone };
  std::string_view section_;
  State state_ = State::kSeeking;
};

class Forecast {
 public:
  Forecast(dosfs::DosFiles& files, const dialogue::GivenAnswers& given)
      : files_(files), given_(given) {}

  std::optional<std::string> Run() {
    for (const BootFile* file : {&builder::kStartupFile, &builder::kSystemFile}) {
      if (!Reads(*file)) return stop_;
    }
    return std::nullopt;
  }

 private:
  // Goes through what the building of `file` opens and reads, in the order
  // the run does (builder::BuildBootFile): the source is opened, the section
  // file read, the source's first line read, the lists opened where it has
  // one, then the rest of the source read. False at the first stop.
  bool Reads(const BootFile& file) {
    LookedAtFile source(files_, file.source);
    if (!Fine(source) || !SectionFileReads(file.kind)) return false;
    const std::size_t line_piece = files_.platform().sizes.line_piece;
    bool has_line = false;
    std::size_t first_line_bytes = 0;
    source.ReadWhile([&](char c) {
      has_line = true;
      ++first_line_bytes;
      return c != '\n' && first_line_bytes < line_piece;
    });
    if (!Fine(source)) return false;
    if (has_line) {
      bool words = false;
      if (!ListReads(builder::kInclusionList, words)) return false;
      const std::optional<std::string_view> removals = FixedRemovalList(file.kind);
      bool removal_words = false;
      if (words && removals && !ListReads(*removals, removal_words)) return false;
    }
    source.ReadWhile([](char) { return true; });
    return Fine(source);
  }

  // The section file is read until every section the answers may choose
  // for `kind` is copied; a failed read before then stops the run.
  bool SectionFileReads(FileKind kind) {
    std::set<std::string_view> names;
    for (char windows95 : YesNoChoices(given_.windows95)) {
      for (std::int16_t game : GameChoices(given_.game)) {
        names.insert(
            builder::ChooseSection(builder::ComputeSectionKey(game, kind, IsYes(windows95))).name);
      }
    }
    std::vector<SectionReading> readings(names.begin(), names.end());
    auto all_done = [&] {
      for (const SectionReading& reading : readings) {
        if (!reading.done()) return false;
      }
      return true;
    };
    LookedAtFile sections(files_, builder::kSectionFile);
    if (!Fine(sections)) return false;
    std::string line;
    bool line_cut = false;  // a NUL byte ended the line as the run sees it
    sections.ReadWhile([&](char c) {
      if (c == '\n') {
        for (SectionReading& reading : readings) reading.TakeLine(line);
        line.clear();
        line_cut = false;
        return !all_done();
      }
      if (c == '\0') line_cut = true;
      if (!line_cut) line += c;
      return true;
    });
    return Fine(sections);
  }

  // A word list is read whole; `words` tells whether it holds a word that
  // is no comment. Each list is looked at once.
  bool ListReads(std::string_view name, bool& words) {
    auto seen = lists_seen_.find(name);
    if (seen != lists_seen_.end()) {
      words = seen->second;
      return true;
    }
    LookedAtFile list(files_, name);
    if (!Fine(list)) return false;
    std::string word;
    auto end_word = [&] {
      words = words || (!word.empty() && !textio::Contains(word, textio::kCommentMark));
      word.clear();
    };
    words = false;
    list.ReadWhile([&](char c) {
      if (textio::IsWhiteSpace(static_cast<unsigned char>(c)) || c == '\0') {
        end_word();
      } else if (!words) {
        word += c;
      }
      return true;
    });
    end_word();
    if (!Fine(list)) return false;
    lists_seen_[name] = words;
    return true;
  }

  // The removal list of `kind` where every answer still open leads to the
  // same one.
  std::optional<std::string_view> FixedRemovalList(FileKind kind) const {
    std::set<std::string_view> lists;
    for (char windows95 : YesNoChoices(given_.windows95)) {
      for (char cd_rom : YesNoChoices(given_.cd_rom)) {
        for (std::int16_t game : GameChoices(given_.game)) {
          const builder::SectionChoice section =
              builder::ChooseSection(builder::ComputeSectionKey(game, kind, IsYes(windows95)));
          lists.insert(builder::RemovalListFor(section, IsYes(cd_rom)));
        }
      }
    }
    if (lists.size() != 1) return std::nullopt;
    return *lists.begin();
  }

  // False, with the line that says so, where the run stops at `file`.
  bool Fine(const LookedAtFile& file) {
    if (file.trouble() == Trouble::kNone) return true;
    const std::string path(file.path());
    const std::string host_path(WhereFor(file.reason(), path));
    const std::string shown = host_path.empty() ? path : path + " (" + host_path + ")";
    const std::string what = file.trouble() == Trouble::kMissing
                                 ? " is missing"
                                 : " cannot be read (" + ReasonFor(file.reason(), path) + ")";
    stop_ = "startwright: " + shown + what + ": the run will stop there";
    return false;
  }

  dosfs::DosFiles& files_;
  const dialogue::GivenAnswers& given_;
  std::map<std::string_view, bool> lists_seen_;  // by name: whether it holds a word
  std::optional<std::string> stop_;
};

}  // namespace

std::optional<std::string> ForecastStop(dosfs::DosFiles& files, const dialogue::GivenAnswers& given) {
  return Forecast(files, given).Run();
}

void TellForecastStop(dosfs::DosFiles& files, const dialogue::GivenAnswers& given) {
  if (std::optional<std::string> line = ForecastStop(files, given)) {
    files.platform().explainer->Tell(*line);
  }
}

}  // namespace host
